// The embedded asset tables: the program's own (the front end's build folder)
// and the packed test site, checked against the folders they were packed from;
// and the packer's steps one by one.
#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "asset_hash.h"
#include "asset_table.h"
#include "packer/packer.h"

namespace brindlow::manifest {
// Declared outside the unnamed namespace because it is defined in another translation unit. Inside
// it, the name would have internal linkage and would not refer to that definition.
const AssetTable& fixture_asset_table();

namespace {
namespace fs = std::filesystem;

// Returns the file's bytes unchanged, thanks to binary mode. A file that cannot be opened gives an
// empty string and no error, so callers that depend on the content have to check for that.
std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every file under root as key -> bytes, walked independently of the packer.
std::map<std::string, std::string> folder(const fs::path& root) {
  // The map sorts its keys by byte value, and the table test relies on that order when it compares
  // whole key lists.
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    // generic_string() writes forward slashes on every platform, and the added leading slash gives
    // the form of the table's keys, such as /assets/app.js.
    if (e.is_regular_file()) out["/" + fs::relative(e.path(), root).generic_string()] = read(e.path());
  }
  return out;
}

// Pairs a packed table with the folder it was made from. The table is held by reference, so it
// must outlive the list that tables() returns.
struct Table {
  const char* name;
  const AssetTable& table;
  fs::path root;
};
std::vector<Table> tables() {
  return {{"embedded", embedded_asset_table(), BRINDLOW_EMBEDDED_ASSET_ROOT},
          {"fixture", fixture_asset_table(), BRINDLOW_FIXTURE_SITE_ROOT}};
}

// Checks both directions: no file is missing from the table and no entry lacks a file. Then it
// checks each entry's size, lookup, bytes and type.
TEST(ManifestAssets, TablesHoldExactlyTheFilesOfTheirFolders) {
  for (const Table& t : tables()) {
    auto files = folder(t.root);
    ASSERT_FALSE(files.empty()) << t.name;
    ASSERT_TRUE(files.contains("/index.html")) << t.name;
    std::vector<std::string> keys;
    for (const PackedAsset& a : t.table.entries()) keys.emplace_back(a.path);
    std::vector<std::string> expected;
    for (auto& [k, v] : files) expected.push_back(k);
    // Comparing vectors also fixes the order: the entries must be sorted the way the map sorts its
    // keys.
    EXPECT_EQ(keys, expected) << t.name << ": keys differ from " << t.root;
    for (const PackedAsset& a : t.table.entries()) {
      const std::string& bytes = files[std::string(a.path)];
      EXPECT_EQ(a.size, bytes.size()) << a.path;
      // Compares addresses, so find() has to return this very entry and not another with an equal
      // path.
      ASSERT_EQ(t.table.find(a.path), &a) << a.path;
      auto got = t.table.decompress(a);
      ASSERT_TRUE(got) << a.path << ": " << got.error();
      // Written as a plain truth test so that a failure prints the path and not two blocks of
      // binary data.
      EXPECT_TRUE(*got == bytes) << a.path << " decompresses to other bytes";
      EXPECT_EQ(a.mime_type, packer::content_type(a.path)) << a.path;
    }
  }
}

// Walks the chunks of each asset in order and checks that every stream decodes on its own, ends
// exactly at its last byte, and that together they cover the whole file.
TEST(ManifestAssets, EveryStoredStreamDeclaresA22BitWindowAndEndsAtItsLastByte) {
  for (const Table& t : tables()) {
    auto files = folder(t.root);
    for (const PackedAsset& a : t.table.entries()) {
      const std::string& bytes = files[std::string(a.path)];
      // Position in the uncompressed file. It grows by each chunk's uncompressed size, so a gap or
      // overlap shows up as a mismatch in verify or in the final sum.
      std::uint64_t offset = 0;
      auto chunks = t.table.chunks(a);
      ASSERT_FALSE(chunks.empty()) << a.path;
      for (const PackedChunk& c : chunks) {
        ASSERT_GT(c.stored_size, 0u) << a.path;
        // A brotli stream states its window size in the first bits of its first byte; the pattern
        // 1011 stands for 22 bits.
        EXPECT_EQ(c.data[0] & 0x0f, 0b1011) << a.path << ": window bits";
        std::string_view stream(reinterpret_cast<const char*>(c.data), c.stored_size);
        Status s = packer::verify(stream, std::string_view(bytes).substr(offset, c.size));
        EXPECT_TRUE(s) << a.path << " at " << offset << ": " << (s ? "" : s.error());
        // One byte less is a truncated stream; one more is input left over.
        EXPECT_FALSE(brotli_decode({c.data, c.stored_size - 1u}, c.size)) << a.path;
        std::string longer(stream);
        longer.push_back('\0');
        EXPECT_FALSE(brotli_decode({reinterpret_cast<const unsigned char*>(longer.data()),
                                    longer.size()},
                                   c.size))
            << a.path;
        offset += c.size;
      }
      EXPECT_EQ(offset, bytes.size()) << a.path;
      // Two conditions are needed for splitting: a media type and a size above the chunk size. A
      // media file of exactly one chunk's size stays whole, and a large script is not split.
      const bool chunked = packer::is_media(a.mime_type) && a.size > t.table.chunk_size();
      EXPECT_EQ(chunks.size() > 1, chunked) << a.path;
    }
  }
  // The test site's media: 10000 bytes in chunks of 4096, a short clip in one stream.
  const AssetTable& f = fixture_asset_table();
  EXPECT_EQ(f.chunk_size(), static_cast<std::uint32_t>(BRINDLOW_FIXTURE_CHUNK_SIZE));
  // 10000 bytes in steps of 4096 give chunks of 4096, 4096 and 1808 bytes.
  EXPECT_EQ(f.chunks(*f.find("/media/clip.mp4")).size(), 3u);
  EXPECT_EQ(f.chunks(*f.find("/media/tone.mp3")).size(), 1u);
  // An empty file still has one chunk, whose stream is not empty, so readers need no special case
  // for an asset without chunks.
  const PackedChunk& empty = f.chunks(*f.find("/assets/empty.txt"))[0];
  EXPECT_EQ(empty.size, 0u);
  EXPECT_EQ(empty.data[0] & 0x0f, 0b1011);
}

// Covers the way from a request path to an entry: query and fragment are dropped, percent escapes
// decoded, page names completed, and anything unknown ends at the start page.
TEST(ManifestAssets, LookupFallsBackToPagesAndTheStartPage) {
  struct Case {
    const char* request;
    const char* key;
  };
  // /about finds about.html, while /guide finds the index page in its folder, with or without the
  // final slash. Even a missing script under /assets gets the start page, so a caller cannot
  // recognise a missing file by a null result here.
  const std::vector<Case> fixture_cases = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/interview/7", "/index.html"},
      {"/index.html", "/index.html"},
      {"/about", "/about.html"},
      {"/about?tab=2", "/about.html"},
      {"/guide", "/guide/index.html"},
      {"/guide/", "/guide/index.html"},
      {"/assets/app.js?v=3#top", "/assets/app.js"},
      {"/assets/with%20space.txt", "/assets/with space.txt"},
      {"/assets/missing.js", "/index.html"},
      {"/media/clip.mp4", "/media/clip.mp4"},
  };
  const AssetTable& f = fixture_asset_table();
  for (const Case& c : fixture_cases) {
    const PackedAsset* a = f.lookup(c.request);
    ASSERT_NE(a, nullptr) << c.request;
    EXPECT_EQ(a->path, c.key) << c.request;
  }
  // The program's own table: client-side routes get the start page's bytes.
  const AssetTable& e = embedded_asset_table();
  auto start = e.resolve("/index.html");
  ASSERT_TRUE(start);
  for (const char* route : {"/", "/interview/7"}) {
    auto got = e.resolve(route);
    ASSERT_TRUE(got) << route;
    EXPECT_EQ(got->bytes, start->bytes) << route;
    EXPECT_EQ(got->mime_type, "text/html; charset=utf-8");
  }
  // Exact keys only: no fall-back inside find().
  EXPECT_EQ(f.find("/about"), nullptr);
  // Completing a path is the work of lookup() and resolve(). find() must stay strict, or code that
  // uses it to ask whether a file exists would get a page instead.
  EXPECT_EQ(f.find("/"), nullptr);
}

// A PNG file's width and height (its IHDR chunk), or nothing when the bytes are no PNG.
std::optional<std::pair<std::uint32_t, std::uint32_t>> png_size(std::string_view png) {
  static constexpr std::string_view signature("\x89PNG\r\n\x1a\n", 8);
  // 24 bytes cover the signature (8), the chunk's length (4), its type (4), the width (4) and the
  // height (4). The length test comes first, so the later reads stay in bounds.
  if (png.size() < 24 || png.substr(0, 8) != signature || png.substr(12, 4) != "IHDR") return std::nullopt;
  auto be32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    // PNG stores numbers with the highest byte first: 00 00 02 00 gives 512. Without the cast to
    // unsigned char, a byte from 0x80 up could be sign-extended and spoil the upper bits.
    for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(png[at + i]);
    return v;
  };
  return std::pair{be32(16), be32(20)};
}

// Since an unknown path is answered with the start page, a missing icon would still resolve. The
// test therefore asks find() first and then compares the served bytes with the source files.
TEST(ManifestAssets, ThePageIconsAreServedAsImages) {
  const AssetTable& e = embedded_asset_table();
  const fs::path page_files = fs::path(BRINDLOW_MANIFEST_SOURCE_ROOT) / "frontend/public";
  auto start = e.resolve("/index.html");
  ASSERT_TRUE(start);

  // Exact entries, not the start page's fall-back.
  ASSERT_NE(e.find("/logo.png"), nullptr);
  auto logo = e.resolve("/logo.png");
  ASSERT_TRUE(logo);
  EXPECT_EQ(logo->mime_type, "image/png");
  EXPECT_NE(logo->bytes, start->bytes);
  EXPECT_TRUE(logo->bytes == read(page_files / "logo.png"));
  EXPECT_EQ(png_size(logo->bytes), (std::pair<std::uint32_t, std::uint32_t>{512, 512}));

  // The icon file: its header, one entry per image, each image a PNG of the entry's size
  // (0 standing for 256), the images one after another up to the file's end.
  ASSERT_NE(e.find("/favicon.ico"), nullptr);
  auto icon = e.resolve("/favicon.ico");
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->mime_type, "image/x-icon");
  EXPECT_TRUE(icon->bytes == read(page_files / "favicon.ico"));
  std::string_view ico(icon->bytes);
  // Reads a little-endian number of the given width, from its last byte to its first: 00 01 gives
  // 256. Testing i-- > 0 lets the unsigned counter reach 0 without wrapping inside the loop body.
  auto le = [&](std::size_t at, std::size_t width) {
    std::uint32_t v = 0;
    for (std::size_t i = width; i-- > 0;) v = (v << 8) | static_cast<unsigned char>(ico[at + i]);
    return v;
  };
  ASSERT_GE(ico.size(), 6u);
  EXPECT_EQ(le(0, 2), 0u);
  EXPECT_EQ(le(2, 2), 1u) << "type: icon";
  const std::uint32_t count = le(4, 2);
  // The header takes 6 bytes and each directory entry 16. For the four images expected here that
  // is 70 bytes, and checking it now keeps all entry reads below in bounds.
  ASSERT_GE(ico.size(), 6u + 16u * count);
  std::vector<std::uint32_t> sizes;
  // Where the next image must begin. It starts directly after the directory and moves to the end
  // of each image in turn.
  std::size_t next = 6 + 16 * count;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t entry = 6 + 16 * i;
    // The field is one byte wide and cannot hold 256, so 0 is used for that size.
    const std::uint32_t width = le(entry, 1) == 0 ? 256 : le(entry, 1);
    const std::uint32_t height = le(entry + 1, 1) == 0 ? 256 : le(entry + 1, 1);
    EXPECT_EQ(le(entry + 4, 2), 1u) << "planes of image " << i;
    EXPECT_EQ(le(entry + 6, 2), 32u) << "bits per pixel of image " << i;
    const std::uint32_t length = le(entry + 8, 4), offset = le(entry + 12, 4);
    EXPECT_EQ(offset, next) << "image " << i;
    // The sum is made in 64 bits so that it cannot wrap. The check has to be fatal, because
    // substr() below throws if the offset lies beyond the end.
    ASSERT_LE(std::uint64_t{offset} + length, ico.size()) << "image " << i;
    EXPECT_EQ(png_size(ico.substr(offset, length)), (std::pair{width, height})) << "image " << i;
    sizes.push_back(width);
    next = std::size_t{offset} + length;
  }
  // Nothing may follow the last image; trailing bytes would leave next short of the file's size.
  EXPECT_EQ(next, ico.size());
  EXPECT_EQ(sizes, (std::vector<std::uint32_t>{16, 32, 48, 256}));
}

// Uses small handmade tables without an index page to show that the fall-back itself may fail:
// lookup() then gives null and resolve() an error.
TEST(ManifestAssets, NoStartPageMeansNotFound) {
  // These arrays are static, so they stay valid however the table refers to them.
  static const PackedAsset assets[] = {{"/a.txt", "text/plain; charset=utf-8", 0, 0, 1, 0, 0}};
  static const unsigned char empty_stream[] = {0x3b};
  static const PackedChunk chunks[] = {{empty_stream, 1, 0}};
  static const std::uint32_t displacements[] = {0};
  // With one entry there is one slot, so every path hashes to it and no displacement has to be
  // worked out.
  static const std::uint32_t slots[] = {0};
  AssetTable t(PackedTable{assets, chunks, displacements, slots, {}, {}, 4096});
  EXPECT_NE(t.lookup("/a.txt"), nullptr);
  // This path lands on the slot of /a.txt as well, so the null result shows that the stored path
  // is compared and not just the hash.
  EXPECT_EQ(t.lookup("/b.txt"), nullptr);
  EXPECT_FALSE(t.resolve("/"));
  // A table with no displacements and no slots has nothing to reduce a hash by, so the lookup must
  // give up before doing that arithmetic.
  AssetTable none(PackedTable{{}, {}, {}, {}, {}, {}, 4096});
  EXPECT_FALSE(none.resolve("/index.html"));
}

// Recomputes the hashes from the page in the source folder and compares them with those stored by
// the packer, in document order, and with those handed out when the page is served.
TEST(ManifestAssets, StartPageScriptHashesMatchItsScriptElements) {
  // Comes before the first hash because libsodium has to be initialised before use. It returns 1
  // if that was already done, hence the test for 0 or more.
  ASSERT_GE(sodium_init(), 0);
  const std::string empty_hash = "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='";
  EXPECT_EQ(packer::policy_hash(""), empty_hash);
  for (const Table& t : tables()) {
    const PackedAsset* index = t.table.find("/index.html");
    ASSERT_NE(index, nullptr) << t.name;
    std::string html = read(t.root / "index.html");
    auto texts = packer::script_texts(html);
    ASSERT_TRUE(texts) << texts.error();
    std::vector<std::string> expected;
    for (const auto& s : *texts) {
      std::string h = packer::policy_hash(s);
      // Scripts with equal text share one hash, kept at the position of the first. The stored list
      // must be reduced in the same way to match.
      if (std::find(expected.begin(), expected.end(), h) == expected.end()) expected.push_back(h);
    }
    std::vector<std::string> stored(t.table.page_script_hashes(*index).begin(),
                                    t.table.page_script_hashes(*index).end());
    EXPECT_EQ(stored, expected) << t.name;
    // The quote and "sha256-" take 8 characters, 32 digest bytes take 44 in base64, and the
    // closing quote makes 53.
    for (const auto& h : stored) EXPECT_EQ(h.size(), 53u) << h;
    // The module script element is empty, so its digest is the empty text's.
    EXPECT_NE(std::find(stored.begin(), stored.end(), empty_hash), stored.end()) << t.name;
    // Served pages carry the hashes; nothing is injected under the policy.
    auto served = t.table.resolve("/index.html");
    ASSERT_TRUE(served);
    EXPECT_EQ(served->script_hashes, stored);
    EXPECT_TRUE(t.table.global_script_hashes().empty());
  }
  // The front end's inline start-up script is admitted by its hash.
  std::string startup = read(fs::path(BRINDLOW_MANIFEST_SOURCE_ROOT) / "frontend/src/startup/startup-script.js");
  // read() gives an empty string for a missing file, whose hash is a valid one, so this has to be
  // ruled out first.
  ASSERT_FALSE(startup.empty());
  auto served = embedded_asset_table().resolve("/index.html");
  ASSERT_TRUE(served);
  // The raw file is hashed here, so the page must carry the script unchanged, line breaks
  // included. Another inline script in the page would lengthen the list and fail.
  EXPECT_EQ(served->script_hashes,
            (std::vector<std::string>{packer::policy_hash(startup), empty_hash}));
}

// Builds a 32-byte asset from four chunks of 8 with a damaged first one. Whether a range succeeds
// then tells which chunks were decompressed.
TEST(ManifestAssets, RangesDecompressOnlyTheChunksTheyTouch) {
  // Three chunks of 8 bytes; the first is corrupt, so a range that reads it fails.
  std::string raw = "0123456789abcdefghijklmnopqrstuv";
  std::vector<std::string> streams;
  for (int i = 0; i < 3; ++i) streams.push_back(packer::compress(raw.substr(i * 8, 8), 5).value());
  // The replacement has the old length, so the chunk records made below still describe it
  // correctly.
  streams[0] = std::string(streams[0].size(), '\x7f');
  std::vector<PackedChunk> chunks;
  for (int i = 0; i < 3; ++i) {
    // The chunk keeps a pointer into the string's storage, so streams must not be changed or grown
    // from here on.
    chunks.push_back({reinterpret_cast<const unsigned char*>(streams[i].data()),
                      static_cast<std::uint32_t>(streams[i].size()), 8});
  }
  // A last chunk of 8 more bytes.
  std::string tail = packer::compress(raw.substr(24, 8), 5).value();
  chunks.push_back({reinterpret_cast<const unsigned char*>(tail.data()),
                    static_cast<std::uint32_t>(tail.size()), 8});
  const PackedAsset asset{"/v.mp4", "video/mp4", 32, 0, 4, 0, 0};
  const std::uint32_t displacements[] = {0}, slots[] = {0};
  AssetTable t(PackedTable{{&asset, 1}, chunks, displacements, slots, {}, {}, 8});
  struct Case {
    std::uint64_t offset, length;
    bool ok;
    std::string bytes;
  };
  // Bytes 8 to 15 are exactly the second chunk. Offset 10 with length 20 takes parts of the second
  // and fourth and all of the third. Offset 30 with length 100 is cut to the 2 bytes left, and a
  // start at the end, 32, is a valid empty range. Offset 7 with length 2 needs one byte of the
  // damaged chunk and must fail although byte 8 is readable.
  for (const Case& c : std::vector<Case>{{8, 8, true, "89abcdef"},
                                         {10, 20, true, "abcdefghijklmnopqrst"},
                                         {30, 100, true, "uv"},
                                         {32, 5, true, ""},
                                         {7, 2, false, ""},
                                         {0, 1, false, ""}}) {
    auto got = t.decompress_range(asset, c.offset, c.length);
    EXPECT_EQ(got.has_value(), c.ok) << c.offset << "+" << c.length;
    if (got && c.ok) {
      EXPECT_EQ(*got, c.bytes) << c.offset << "+" << c.length;
    }
  }
  // A long or open-ended range is answered with at most kMaxRangeResponse bytes.
  std::string big(AssetTable::kMaxRangeResponse + 1000, 'x');
  std::string stream = packer::compress(big, 1).value();
  // A single chunk longer than the limit, so the response must be cut within a chunk and not just
  // at a chunk boundary.
  const PackedChunk one{reinterpret_cast<const unsigned char*>(stream.data()),
                        static_cast<std::uint32_t>(stream.size()),
                        static_cast<std::uint32_t>(big.size())};
  const PackedAsset clip{"/c.mp4", "video/mp4", big.size(), 0, 1, 0, 0};
  AssetTable single(PackedTable{{&clip, 1}, {&one, 1}, displacements, slots, {}, {}, 8});
  std::uint64_t total = 0;
  // Adding the offset 10 to this length would wrap around in 64 bits. The length has to be limited
  // to what remains, which is the maximum plus 990 bytes, and then to the maximum.
  auto slice = single.resolve_range("/c.mp4", 10, UINT64_MAX, &total, nullptr);
  ASSERT_TRUE(slice);
  // The total is the size of the whole asset, not of the slice, so a caller can tell that more
  // remains.
  EXPECT_EQ(total, big.size());
  EXPECT_EQ(slice->size(), AssetTable::kMaxRangeResponse);
}

// ---------------------------------------------------------------- packer steps

TEST(ManifestPacker, ScriptTextsFollowTheHtmlParser) {
  // One piece of HTML and the script texts expected from it, in document order.
  struct Case {
    const char* name;
    std::string html;
    std::vector<std::string> scripts;
  };
  // An external script yields an empty text instead of being skipped. An end tag counts only if
  // its name is exactly script, so </scripts stays part of the text. CR LF and a lone CR both
  // become LF, so a\r\nb\rc gives a\nb\nc; the hash has to be taken over the text as the browser's
  // parser sees it.
  const std::vector<Case> cases = {
      {"inline and external", "<script>a()</script><script src=/x.js></script>", {"a()", ""}},
      {"upper case and spaced end tag", "<SCRIPT>b()</SCRIPT >", {"b()"}},
      {"quoted > and end tag in attributes",
       "<p title='x > y'></p><script data-a=\"</script>\">c()</script>", {"c()"}},
      {"comments hold no scripts", "<!-- <script>d()</script> --><script>e()</script>", {"e()"}},
      {"raw text elements hold no scripts",
       "<title><script>f()</script></title><style>a::after{content:'<script>'}</style>"
       "<textarea><script>g()</script></textarea><script>h()</script>",
       {"h()"}},
      {"not an end tag", "<script>if (a </scripts) x()</script>", {"if (a </scripts) x()"}},
      {"line breaks normalised", "<script>a\r\nb\rc\n</script>", {"a\nb\nc\n"}},
      {"no scripts", "<!doctype html><p>hello</p>", {}},
  };
  for (const Case& c : cases) {
    auto got = packer::script_texts(c.html);
    ASSERT_TRUE(got) << c.name << ": " << got.error();
    EXPECT_EQ(*got, c.scripts) << c.name;
  }
  // An unclosed script, a script containing <!-- and an unclosed attribute are refused with an
  // error, so no hash is made from a doubtful script boundary.
  for (const char* bad : {"<script>a()", "<script>x = '<!--'</script>", "<script src='x>"}) {
    EXPECT_FALSE(packer::script_texts(bad)) << bad;
  }
  // The test site's start page, element by element.
  auto fixture = packer::script_texts(read(fs::path(BRINDLOW_FIXTURE_SITE_ROOT) / "index.html"));
  ASSERT_TRUE(fixture);
  EXPECT_EQ(*fixture, (std::vector<std::string>{"window.__fixtureStarted = \"yes\";", "",
                                                "\nwindow.second = 2;\n"}));
}

TEST(ManifestPacker, EmptyInputStillDeclaresTheWindow) {
  auto stream = packer::compress("", 11);
  ASSERT_TRUE(stream);
  // Has to be fatal, since the next line reads the first byte.
  ASSERT_FALSE(stream->empty());
  EXPECT_EQ(static_cast<unsigned char>((*stream)[0]) & 0x0f, 0b1011);
  EXPECT_TRUE(packer::verify(*stream, ""));
  // verify() must reject wrong content as well as extra bytes after a complete stream, and the two
  // calls here cover one each.
  EXPECT_FALSE(packer::verify(*stream, "x"));
  EXPECT_FALSE(packer::verify(*stream + "x", ""));
}

// Repeats the lookup by hand for every key: hash, bucket, that bucket's displacement, slot. It
// uses the same asset_hash functions, so the builder has to agree with them.
TEST(ManifestPacker, PerfectHashPlacesEveryKeyInItsOwnSlot) {
  // A fixed seed gives the same keys on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (std::size_t n : {1u, 2u, 3u, 75u, 2000u}) {
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < n; ++i) {
      // The running index keeps the keys distinct even when two random numbers are equal; two
      // equal keys could not have separate slots.
      keys.push_back("/assets/file-" + std::to_string(i) + "-" + std::to_string(rng() % 100000) + ".js");
    }
    auto ph = packer::build_perfect_hash(keys);
    ASSERT_TRUE(ph) << ph.error();
    ASSERT_EQ(ph->slots.size(), n);
    std::vector<bool> seen(n, false);
    for (std::uint32_t i = 0; i < n; ++i) {
      std::uint64_t h = asset_hash::path_hash(keys[i]);
      std::uint32_t d = ph->displacements[asset_hash::bucket(h, static_cast<std::uint32_t>(ph->displacements.size()))];
      std::uint32_t s = asset_hash::slot(h, d, static_cast<std::uint32_t>(n));
      EXPECT_EQ(ph->slots[s], i);
      // There are n slots for n keys, so if no slot is met twice, every slot is filled.
      EXPECT_FALSE(seen[s]);
      seen[s] = true;
    }
  }
  // No keys is valid input and gives no slots, which an empty folder depends on.
  auto none = packer::build_perfect_hash({});
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->slots.empty());
}

TEST(ManifestPacker, PacksAnyFolderAndRefusesLinks) {
  // The process id keeps test processes that run at the same time out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("brindlow-pack-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "b");
  // The unnamed stream is closed at the end of the statement, so the byte is on disk before the
  // folder is listed.
  std::ofstream(dir / "b" / "z.txt") << "z";
  std::ofstream(dir / "a.css") << "a{}";
  auto files = packer::list_files(dir);
  ASSERT_TRUE(files);
  std::vector<std::string> keys;
  for (auto& f : *files) keys.push_back(f.key);
  // The files were created in the other order, so the listing has to sort by key.
  EXPECT_EQ(keys, (std::vector<std::string>{"/a.css", "/b/z.txt"}));
  packer::PackOptions options;
  options.root = dir;
  options.function = "test_table";
  packer::PackSummary summary;
  auto code = packer::pack(options, &summary);
  ASSERT_TRUE(code) << code.error();
  EXPECT_EQ(summary.files, 2u);
  // One byte from z.txt and three from a.css.
  EXPECT_EQ(summary.raw_bytes, 4u);
  EXPECT_NE(code->find("const AssetTable& test_table()"), std::string::npos);
  fs::create_symlink("/etc/hostname", dir / "link");
  // One link makes the whole listing fail; it is neither followed nor left out silently.
  EXPECT_FALSE(packer::list_files(dir));
  fs::remove_all(dir);
  fs::create_directories(dir);
  auto empty = packer::pack(options);
  // An empty folder is still packed, into a table without entries, whereas a folder that does not
  // exist is an error, as the last check shows.
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_NE(empty->find("constexpr PackedTable kTable{\n    {},"), std::string::npos);
  fs::remove_all(dir);
  EXPECT_FALSE(packer::list_files(dir));
}

// The extension is matched without regard to case, so b.JS is a script. It is taken from the file
// name only: the dot in /dir.d/file belongs to the folder, and the type falls back to the general
// binary one.
TEST(ManifestPacker, ContentTypesByExtension) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"/index.html", "text/html; charset=utf-8"},   {"/a/b.JS", "text/javascript; charset=utf-8"},
      {"/x.css", "text/css; charset=utf-8"},        {"/f.woff2", "font/woff2"},
      {"/f.ttf", "font/ttf"},                       {"/i.svg", "image/svg+xml"},
      {"/i.webp", "image/webp"},                    {"/favicon.ico", "image/x-icon"},
      {"/t.mp3", "audio/mpeg"},                     {"/v.mp4", "video/mp4"},
      {"/d.json", "application/json"},             {"/w.wasm", "application/wasm"},
      {"/noext", "application/octet-stream"},       {"/dir.d/file", "application/octet-stream"},
  };
  for (auto [path, type] : cases) EXPECT_EQ(packer::content_type(path), type) << path;
  // This answer decides which assets may be split into chunks: audio and video, but not images.
  EXPECT_TRUE(packer::is_media("video/mp4"));
  EXPECT_TRUE(packer::is_media("audio/mpeg"));
  EXPECT_FALSE(packer::is_media("image/png"));
}

}  // namespace
}  // namespace brindlow::manifest
