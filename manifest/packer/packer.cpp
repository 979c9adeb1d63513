#include "packer/packer.h"

#include <brotli/decode.h>
#include <brotli/encode.h>
#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <unordered_map>

#include "asset_hash.h"

namespace brindlow::manifest::packer {
namespace fs = std::filesystem;

// ------------------------------------------------------------ files

Result<std::vector<SourceFile>> list_files(const fs::path& root) {
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return fail("not a folder: " + root.string());
  std::vector<SourceFile> files;
  fs::recursive_directory_iterator it(root, fs::directory_options::none, ec), end;
  if (ec) return fail("cannot read " + root.string() + ": " + ec.message());
  for (; it != end; it.increment(ec)) {
    if (ec) return fail("cannot read " + root.string() + ": " + ec.message());
    const fs::directory_entry& entry = *it;
    if (entry.is_symlink()) {
      return fail("symbolic links are not packed: " + entry.path().string());
    }
    if (entry.is_directory()) continue;
    if (!entry.is_regular_file()) return fail("not a regular file: " + entry.path().string());
    std::string rel = fs::relative(entry.path(), root).generic_string();
    files.push_back({"/" + rel, entry.path()});
  }
  std::sort(files.begin(), files.end(),
            [](const SourceFile& a, const SourceFile& b) { return a.key < b.key; });
  return files;
}

namespace {

Result<std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("cannot read " + path.string());
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) return fail("cannot read " + path.string());
  return s.str();
}

struct EncoderDeleter {
  void operator()(BrotliEncoderState* s) const { BrotliEncoderDestroyInstance(s); }
};
struct DecoderDeleter {
  void operator()(BrotliDecoderState* s) const { BrotliDecoderDestroyInstance(s); }
};

}  // namespace

// ------------------------------------------------------------ brotli

Result<std::string> compress(std::string_view data, int quality) {
  std::unique_ptr<BrotliEncoderState, EncoderDeleter> enc(
      BrotliEncoderCreateInstance(nullptr, nullptr, nullptr));
  if (!enc) return fail("unable to create a brotli encoder");
  if (!BrotliEncoderSetParameter(enc.get(), BROTLI_PARAM_QUALITY, static_cast<uint32_t>(quality)) ||
      !BrotliEncoderSetParameter(enc.get(), BROTLI_PARAM_LGWIN, kWindowBits) ||
      !BrotliEncoderSetParameter(enc.get(), BROTLI_PARAM_SIZE_HINT,
                                 static_cast<uint32_t>(std::min<std::size_t>(data.size(), 1u << 30)))) {
    return fail("unable to set the brotli parameters");
  }
  std::string out;
  const auto* next_in = reinterpret_cast<const uint8_t*>(data.data());
  std::size_t avail_in = data.size();
  uint8_t buffer[64 * 1024];
  for (;;) {
    uint8_t* next_out = buffer;
    std::size_t avail_out = sizeof buffer;
    if (!BrotliEncoderCompressStream(enc.get(), BROTLI_OPERATION_FINISH, &avail_in, &next_in,
                                     &avail_out, &next_out, nullptr)) {
      return fail("brotli compression failed");
    }
    out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - avail_out);
    if (BrotliEncoderIsFinished(enc.get()) && !BrotliEncoderHasMoreOutput(enc.get())) break;
  }
  return out;
}

Status verify(std::string_view stream, std::string_view original) {
  if (stream.empty() || (static_cast<unsigned char>(stream[0]) & 0x0f) != 0x0b) {
    return fail("the stream does not declare a 22-bit window");
  }
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> dec(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!dec) return fail("unable to create a brotli decoder");
  const auto* next_in = reinterpret_cast<const uint8_t*>(stream.data());
  std::size_t avail_in = stream.size();
  std::string out;
  uint8_t buffer[64 * 1024];
  for (;;) {
    uint8_t* next_out = buffer;
    std::size_t avail_out = sizeof buffer;
    BrotliDecoderResult r =
        BrotliDecoderDecompressStream(dec.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - avail_out);
    if (out.size() > original.size()) return fail("the stream decompresses to more bytes");
    if (r == BROTLI_DECODER_RESULT_SUCCESS) break;
    if (r == BROTLI_DECODER_RESULT_ERROR) return fail("the stream does not decompress");
    if (r == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT && avail_in == 0) {
      return fail("the stream is truncated");
    }
  }
  if (avail_in != 0) return fail("the stream has bytes after its end");
  if (out != original) return fail("the stream decompresses to different bytes");
  return ok();
}

// ------------------------------------------------------------ HTML scripts

namespace {

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool starts_with_ci(std::string_view text, std::size_t at, std::string_view prefix) {
  if (at + prefix.size() > text.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (lower(text[at + i]) != prefix[i]) return false;
  }
  return true;
}

bool is_space_or_end(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '/' || c == '>';
}

// Where "</name" (followed by a space, "/" or ">") starts, from `from`.
std::size_t find_end_tag(std::string_view html, std::size_t from, std::string_view name) {
  for (std::size_t i = html.find("</", from); i != std::string_view::npos;
       i = html.find("</", i + 2)) {
    if (starts_with_ci(html, i + 2, name) && i + 2 + name.size() < html.size() &&
        is_space_or_end(html[i + 2 + name.size()])) {
      return i;
    }
  }
  return std::string_view::npos;
}

// HTML's input stream turns "\r\n" and lone "\r" into "\n".
std::string normalise_newlines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out.push_back('\n');
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace

Result<std::vector<std::string>> script_texts(std::string_view html) {
  // Elements whose content is text up to their end tag, not markup.
  static const std::vector<std::string_view> raw_text = {
      "script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes", "noscript"};
  std::vector<std::string> scripts;
  std::size_t i = 0;
  while ((i = html.find('<', i)) != std::string_view::npos) {
    if (html.compare(i, 4, "<!--") == 0) {
      std::size_t end = html.find("-->", i + 4);
      if (end == std::string_view::npos) break;
      i = end + 3;
      continue;
    }
    if (i + 1 < html.size() && (html[i + 1] == '!' || html[i + 1] == '?' || html[i + 1] == '/')) {
      std::size_t end = html.find('>', i);
      if (end == std::string_view::npos) break;
      i = end + 1;
      continue;
    }
    std::size_t name_end = i + 1;
    while (name_end < html.size() &&
           (std::isalnum(static_cast<unsigned char>(html[name_end])) || html[name_end] == '-')) {
      ++name_end;
    }
    if (name_end == i + 1 || !std::isalpha(static_cast<unsigned char>(html[i + 1]))) {
      ++i;
      continue;
    }
    std::string name;
    for (std::size_t k = i + 1; k < name_end; ++k) name.push_back(lower(html[k]));
    // The rest of the start tag, with quoted attribute values.
    std::size_t j = name_end;
    while (j < html.size() && html[j] != '>') {
      if (html[j] == '"' || html[j] == '\'') {
        std::size_t close = html.find(html[j], j + 1);
        if (close == std::string_view::npos) return fail("unterminated attribute in <" + name + ">");
        j = close + 1;
      } else {
        ++j;
      }
    }
    if (j >= html.size()) return fail("unterminated <" + name + "> tag");
    const std::size_t content = j + 1;
    if (std::find(raw_text.begin(), raw_text.end(), name) != raw_text.end()) {
      std::size_t close = find_end_tag(html, content, name);
      if (close == std::string_view::npos) return fail("<" + name + "> has no end tag");
      if (name == "script") {
        std::string_view text = html.substr(content, close - content);
        if (text.find("<!--") != std::string_view::npos) {
          return fail("a script contains \"<!--\", whose parse the packer does not follow");
        }
        scripts.push_back(normalise_newlines(text));
      }
      std::size_t gt = html.find('>', close);
      if (gt == std::string_view::npos) return fail("unterminated </" + name + "> tag");
      i = gt + 1;
    } else {
      i = content;
    }
  }
  return scripts;
}

std::string policy_hash(std::string_view text) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return std::string("'sha256-") + b64 + "'";
}

// ------------------------------------------------------------ content types

namespace {

std::string extension(std::string_view path) {
  std::size_t slash = path.rfind('/');
  std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return "";
  std::string ext;
  for (char c : path.substr(dot + 1)) ext.push_back(lower(c));
  return ext;
}

}  // namespace

std::string content_type(std::string_view path) {
  static const std::map<std::string, std::string, std::less<>> types = {
      {"html", "text/html; charset=utf-8"},
      {"htm", "text/html; charset=utf-8"},
      {"js", "text/javascript; charset=utf-8"},
      {"mjs", "text/javascript; charset=utf-8"},
      {"css", "text/css; charset=utf-8"},
      {"json", "application/json"},
      {"map", "application/json"},
      {"webmanifest", "application/manifest+json"},
      {"txt", "text/plain; charset=utf-8"},
      {"xml", "application/xml"},
      {"wasm", "application/wasm"},
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"avif", "image/avif"},
      {"ico", "image/x-icon"},
      {"bmp", "image/bmp"},
      {"woff", "font/woff"},
      {"woff2", "font/woff2"},
      {"ttf", "font/ttf"},
      {"otf", "font/otf"},
      {"eot", "application/vnd.ms-fontobject"},
      {"mp3", "audio/mpeg"},
      {"wav", "audio/wav"},
      {"ogg", "audio/ogg"},
      {"oga", "audio/ogg"},
      {"m4a", "audio/mp4"},
      {"aac", "audio/aac"},
      {"flac", "audio/flac"},
      {"opus", "audio/ogg"},
      {"mp4", "video/mp4"},
      {"m4v", "video/mp4"},
      {"webm", "video/webm"},
      {"ogv", "video/ogg"},
      {"mov", "video/quicktime"},
      {"pdf", "application/pdf"},
  };
  auto it = types.find(extension(path));
  return it == types.end() ? "application/octet-stream" : it->second;
}

bool is_media(std::string_view type) {
  return type.starts_with("audio/") || type.starts_with("video/");
}

bool is_precompressed(std::string_view path) {
  static const std::vector<std::string> exts = {"png",  "jpg", "jpeg", "gif", "webp", "avif",
                                                "woff", "woff2", "mp3", "mp4", "m4a",  "m4v",
                                                "webm", "ogg", "oga",  "ogv", "opus", "aac",
                                                "flac", "mov"};
  std::string ext = extension(path);
  return std::find(exts.begin(), exts.end(), ext) != exts.end();
}

// ------------------------------------------------------------ perfect hash

Result<PerfectHash> build_perfect_hash(const std::vector<std::string>& keys) {
  PerfectHash ph;
  const auto n = static_cast<std::uint32_t>(keys.size());
  if (n == 0) return ph;
  std::vector<std::uint64_t> hashes(n);
  std::unordered_map<std::uint64_t, std::uint32_t> seen;
  for (std::uint32_t i = 0; i < n; ++i) {
    hashes[i] = asset_hash::path_hash(keys[i]);
    if (auto [it, fresh] = seen.emplace(hashes[i], i); !fresh) {
      return fail("paths " + keys[it->second] + " and " + keys[i] + " have the same hash");
    }
  }
  const std::uint32_t buckets = n;
  std::vector<std::vector<std::uint32_t>> members(buckets);
  for (std::uint32_t i = 0; i < n; ++i) members[asset_hash::bucket(hashes[i], buckets)].push_back(i);
  std::vector<std::uint32_t> order(buckets);
  for (std::uint32_t b = 0; b < buckets; ++b) order[b] = b;
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return members[a].size() > members[b].size();
  });
  ph.displacements.assign(buckets, 0);
  std::vector<bool> used(n, false);
  ph.slots.assign(n, 0);
  std::vector<std::uint32_t> chosen;
  for (std::uint32_t b : order) {
    if (members[b].empty()) break;
    bool placed = false;
    for (std::uint32_t d = 0; d < (1u << 24) && !placed; ++d) {
      chosen.clear();
      bool fits = true;
      for (std::uint32_t k : members[b]) {
        std::uint32_t s = asset_hash::slot(hashes[k], d, n);
        if (used[s] || std::find(chosen.begin(), chosen.end(), s) != chosen.end()) {
          fits = false;
          break;
        }
        chosen.push_back(s);
      }
      if (!fits) continue;
      ph.displacements[b] = d;
      for (std::size_t m = 0; m < chosen.size(); ++m) {
        used[chosen[m]] = true;
        ph.slots[chosen[m]] = members[b][m];
      }
      placed = true;
    }
    if (!placed) return fail("no perfect hash found for the asset paths");
  }
  return ph;
}

// ------------------------------------------------------------ output

namespace {

void append_literal(std::string& out, std::string_view bytes) {
  constexpr std::size_t kLine = 96;
  std::size_t col = 0;
  out += "    \"";
  for (unsigned char c : bytes) {
    if (col >= kLine) {
      out += "\"\n    \"";
      col = 0;
    }
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?') {
      out.push_back(static_cast<char>(c));
      col += 1;
    } else {
      static constexpr char oct[] = "01234567";
      out.push_back('\\');
      out.push_back(oct[(c >> 6) & 7]);
      out.push_back(oct[(c >> 3) & 7]);
      out.push_back(oct[c & 7]);
      col += 4;
    }
  }
  out += "\"";
}

std::string cpp_view(std::string_view text) {
  std::string lit = "\"";
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?') {
      lit.push_back(static_cast<char>(c));
    } else {
      static constexpr char oct[] = "01234567";
      lit += {'\\', oct[(c >> 6) & 7], oct[(c >> 3) & 7], oct[c & 7]};
    }
  }
  return "std::string_view(" + lit + "\", " + std::to_string(text.size()) + ")";
}

// A path as the text of a line comment.
std::string comment_text(std::string_view text) {
  std::string out;
  for (unsigned char c : text) out.push_back(c < 0x20 || c == 0x7f ? '_' : static_cast<char>(c));
  return out;
}

struct Piece {
  std::size_t file;
  std::uint64_t offset;
  std::uint64_t size;
  std::string stored;
};

}  // namespace

Result<std::string> pack(const PackOptions& options, PackSummary* summary) {
  if (options.chunk_size == 0) return fail("the chunk size must be positive");
  auto files = list_files(options.root);
  if (!files) return fail(files.error());

  struct FileData {
    std::string bytes;
    std::string type;
    std::vector<std::string> hashes;
    std::size_t first_piece = 0;
    std::size_t piece_count = 0;
  };
  std::vector<FileData> data(files->size());
  std::vector<Piece> pieces;
  for (std::size_t f = 0; f < files->size(); ++f) {
    auto bytes = read_file((*files)[f].path);
    if (!bytes) return fail(bytes.error());
    data[f].bytes = std::move(*bytes);
    data[f].type = content_type((*files)[f].key);
    if (data[f].type.starts_with("text/html")) {
      auto texts = script_texts(data[f].bytes);
      if (!texts) return fail((*files)[f].key + ": " + texts.error());
      for (const auto& t : *texts) {
        std::string h = policy_hash(t);
        if (std::find(data[f].hashes.begin(), data[f].hashes.end(), h) == data[f].hashes.end()) {
          data[f].hashes.push_back(h);
        }
      }
    }
    const std::uint64_t size = data[f].bytes.size();
    data[f].first_piece = pieces.size();
    if (is_media(data[f].type) && size > options.chunk_size) {
      for (std::uint64_t off = 0; off < size; off += options.chunk_size) {
        pieces.push_back({f, off, std::min<std::uint64_t>(options.chunk_size, size - off), {}});
      }
    } else {
      if (size > UINT32_MAX) return fail((*files)[f].key + " is too large to embed");
      pieces.push_back({f, 0, size, {}});
    }
    data[f].piece_count = pieces.size() - data[f].first_piece;
  }

  // Compress and check every piece, in parallel.
  std::atomic<std::size_t> next{0};
  std::mutex error_mutex;
  std::string error;
  auto worker = [&] {
    for (std::size_t p = next++; p < pieces.size(); p = next++) {
      Piece& piece = pieces[p];
      const SourceFile& file = (*files)[piece.file];
      std::string_view raw = std::string_view(data[piece.file].bytes).substr(piece.offset, piece.size);
      int quality = is_precompressed(file.key) ? options.precompressed_quality : options.quality;
      auto stored = compress(raw, quality);
      Status checked = stored ? verify(*stored, raw) : Status(fail(stored.error()));
      if (!checked) {
        std::lock_guard lock(error_mutex);
        if (error.empty()) error = file.key + ": " + checked.error();
        return;
      }
      piece.stored = std::move(*stored);
    }
  };
  unsigned threads = options.threads ? options.threads : std::max(1u, std::thread::hardware_concurrency());
  threads = std::min<unsigned>(threads, static_cast<unsigned>(std::max<std::size_t>(1, pieces.size())));
  {
    std::vector<std::jthread> pool;
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(worker);
  }
  if (!error.empty()) return fail(error);

  std::vector<std::string> keys;
  for (const auto& f : *files) keys.push_back(f.key);
  auto ph = build_perfect_hash(keys);
  if (!ph) return fail(ph.error());

  std::vector<std::string> global_hashes;
  for (const auto& script : options.global_scripts) {
    auto text = read_file(script);
    if (!text) return fail(text.error());
    global_hashes.push_back(policy_hash(*text));
  }

  std::string out;
  out.reserve(64 * 1024);
  out += "// Generated by the asset packer (manifest/packer) from the front end's build\n"
         "// folder. Do not edit.\n"
         "#include <cstdint>\n#include <string_view>\n\n#include \"asset_table.h\"\n\n"
         "namespace brindlow::manifest {\nnamespace {\n\n";
  PackSummary sum;
  sum.files = files->size();
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    const SourceFile& file = (*files)[pieces[p].file];
    out += "// " + comment_text(file.key);
    if (data[pieces[p].file].piece_count > 1) {
      out += " [" + std::to_string(pieces[p].offset) + ", +" + std::to_string(pieces[p].size) + ")";
    }
    out += "\nconst unsigned char kStream" + std::to_string(p) + "[] =\n";
    append_literal(out, pieces[p].stored);
    out += ";\n";
    sum.stored_bytes += pieces[p].stored.size();
  }
  for (const auto& d : data) sum.raw_bytes += d.bytes.size();

  if (!pieces.empty()) {
    out += "\nconstexpr PackedChunk kChunks[] = {\n";
    for (std::size_t p = 0; p < pieces.size(); ++p) {
      out += "    {kStream" + std::to_string(p) + ", " + std::to_string(pieces[p].stored.size()) +
             "u, " + std::to_string(pieces[p].size) + "u},\n";
    }
    out += "};\n";
  }
  std::vector<std::string> page_hashes;
  if (!files->empty()) {
    out += "\nconstexpr PackedAsset kAssets[] = {\n";
    for (std::size_t f = 0; f < files->size(); ++f) {
      out += "    {" + cpp_view((*files)[f].key) + ", " + cpp_view(data[f].type) + ", " +
             std::to_string(data[f].bytes.size()) + "u, " + std::to_string(data[f].first_piece) +
             "u, " + std::to_string(data[f].piece_count) + "u, " +
             std::to_string(page_hashes.size()) + "u, " + std::to_string(data[f].hashes.size()) +
             "u},\n";
      page_hashes.insert(page_hashes.end(), data[f].hashes.begin(), data[f].hashes.end());
    }
    out += "};\n\nconstexpr std::uint32_t kDisplacements[] = {";
    for (std::size_t k = 0; k < ph->displacements.size(); ++k) {
      out += (k % 16 == 0 ? "\n    " : " ") + std::to_string(ph->displacements[k]) + "u,";
    }
    out += "\n};\n\nconstexpr std::uint32_t kSlots[] = {";
    for (std::size_t k = 0; k < ph->slots.size(); ++k) {
      out += (k % 16 == 0 ? "\n    " : " ") + std::to_string(ph->slots[k]) + "u,";
    }
    out += "\n};\n";
  }
  if (!page_hashes.empty()) {
    out += "\nconstexpr std::string_view kPageHashes[] = {\n";
    for (const auto& h : page_hashes) out += "    " + cpp_view(h) + ",\n";
    out += "};\n";
  }
  if (!global_hashes.empty()) {
    out += "\nconstexpr std::string_view kGlobalHashes[] = {\n";
    for (const auto& h : global_hashes) out += "    " + cpp_view(h) + ",\n";
    out += "};\n";
  }
  const bool any = !files->empty();
  out += "\nconstexpr PackedTable kTable{\n";
  out += std::string("    ") + (any ? "kAssets" : "{}") + ",\n";
  out += std::string("    ") + (any ? "kChunks" : "{}") + ",\n";
  out += std::string("    ") + (any ? "kDisplacements" : "{}") + ",\n";
  out += std::string("    ") + (any ? "kSlots" : "{}") + ",\n";
  out += std::string("    ") + (page_hashes.empty() ? "{}" : "kPageHashes") + ",\n";
  out += std::string("    ") + (global_hashes.empty() ? "{}" : "kGlobalHashes") + ",\n";
  out += "    " + std::to_string(options.chunk_size) + "u,\n};\n\n";
  out += "constinit const AssetTable kAssetTable(kTable);\n\n}  // namespace\n\n";
  out += "const AssetTable& " + options.function + "() { return kAssetTable; }\n\n";
  out += "}  // namespace brindlow::manifest\n";
  if (summary) *summary = sum;
  return out;
}

}  // namespace brindlow::manifest::packer
