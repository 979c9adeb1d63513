/*
 * Serves files from a packed table of brotli-compressed assets. A request path is stripped of its
 * query, percent-decoded and tried under several keys by lookup(), with each try going through the
 * perfect hash in find(). The entry found is then unpacked chunk by chunk through brotli_decode(),
 * either whole for resolve() or in part for resolve_range(). The methods are const and keep no
 * state between calls, so a repeated request decompresses again.
 */
#include "asset_table.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <memory>

#include "asset_hash.h"
#include "common/log.h"

namespace brindlow::manifest {
namespace {

// Lets a unique_ptr own the decoder, so every return path of brotli_decode() frees it.
struct DecoderDeleter {
  void operator()(BrotliDecoderState* s) const { BrotliDecoderDestroyInstance(s); }
};

// Strips the query and fragment of a request path.
std::string_view path_only(std::string_view path) {
  // The cut comes before percent-decoding, so an escaped "%3F" stays part of the path instead of
  // starting a query.
  std::size_t cut = path.find_first_of("?#");
  return cut == std::string_view::npos ? path : path.substr(0, cut);
}

// Returns -1 for a character that is no hex digit, which the caller tests before combining digits.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-decodes a path; nullopt when it holds no escapes (or a broken one).
std::optional<std::string> percent_decoded(std::string_view path) {
  if (path.find('%') == std::string_view::npos) return std::nullopt;
  std::string out;
  out.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '%') {
      // An escape needs two characters after the '%': "%4" has size 2, so 0 + 2 >= 2 rejects it,
      // while "%41" passes.
      if (i + 2 >= path.size()) return std::nullopt;
      int hi = hex_value(path[i + 1]), lo = hex_value(path[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      // "%2F" gives 2 * 16 + 15 = 47, a '/'. Decoding is done once: "%2541" becomes "%41" and
      // stays so.
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else {
      out.push_back(path[i]);
    }
  }
  return out;
}

}  // namespace

// Decodes one stream and returns the bytes [skip, skip + take) of its output, clipped to size, the
// expected decoded length. A request for the whole output also checks that the stream ends exactly
// at size; a partial one stops early and leaves the rest unchecked.
Result<std::string> brotli_decode(std::span<const unsigned char> stream, std::uint64_t size,
                                  std::uint64_t skip, std::uint64_t take) {
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!state) return fail("unable to create a brotli decoder");
  const bool whole = skip == 0 && take >= size;
  skip = std::min(skip, size);
  // Comparing with size - skip avoids overflow in skip + take. With size 100, skip 90 and take 20,
  // 20 >= 10 puts end at 100.
  const std::uint64_t end = take >= size - skip ? size : skip + take;
  std::string out;
  if (whole) out.reserve(size);
  else out.reserve(end > skip ? end - skip : 0);

  std::array<std::uint8_t, 64 * 1024> buffer;
  const std::uint8_t* next_in = stream.data();
  std::size_t avail_in = stream.size();
  std::uint64_t produced = 0;
  // Each pass refills the same 64 KiB buffer, so skipped output costs time but no memory in the
  // result.
  for (;;) {
    std::uint8_t* next_out = buffer.data();
    std::size_t avail_out = buffer.size();
    BrotliDecoderResult r = BrotliDecoderDecompressStream(state.get(), &avail_in, &next_in,
                                                          &avail_out, &next_out, nullptr);
    std::size_t got = buffer.size() - avail_out;
    // Keep the part of this output that falls in [skip, end).
    std::uint64_t from = produced, to = produced + got;
    std::uint64_t lo = std::max(from, skip), hi = std::min(to, end);
    if (lo < hi) {
      // With 65536 bytes produced before this pass and skip at 70000, copying starts 4464 bytes
      // into the buffer.
      out.append(reinterpret_cast<const char*>(buffer.data() + (lo - from)), hi - lo);
    }
    produced = to;
    if (produced > size) return fail("stored stream is longer than its file");
    // Must follow the append, which has by now stored everything up to end.
    if (!whole && produced >= end) return out;
    if (r == BROTLI_DECODER_RESULT_SUCCESS) {
      if (avail_in != 0) return fail("stored stream has bytes after its end");
      if (produced != size) return fail("stored stream is shorter than its file");
      return out;
    }
    if (r == BROTLI_DECODER_RESULT_ERROR) {
      return fail(std::string("corrupt stored stream: ") +
                  BrotliDecoderErrorString(BrotliDecoderGetErrorCode(state.get())));
    }
    // The whole stream was handed over at the start, so a decoder that still wants input can never
    // get it.
    if (r == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT && avail_in == 0) {
      return fail("stored stream is truncated");
    }
  }
}

const PackedAsset* AssetTable::find(std::string_view key) const {
  const auto n = static_cast<std::uint32_t>(table_.slots.size());
  // Both sizes are used as divisors in asset_hash, so an empty table has to leave here.
  if (n == 0 || table_.displacements.empty()) return nullptr;
  const std::uint64_t h = asset_hash::path_hash(key);
  const auto buckets = static_cast<std::uint32_t>(table_.displacements.size());
  const std::uint32_t d = table_.displacements[asset_hash::bucket(h, buckets)];
  const PackedAsset& candidate = table_.assets[table_.slots[asset_hash::slot(h, d, n)]];
  // The hash sends unknown keys to some slot too, so only comparing the path tells a hit from a
  // miss.
  return candidate.path == key ? &candidate : nullptr;
}

// Tries the exact key, then key + ".html", then the directory's index page, and last
// "/index.html". An unknown path therefore yields the front page, and null comes back only when
// the table lacks that as well.
const PackedAsset* AssetTable::lookup(std::string_view request_path) const {
  std::string_view raw = path_only(request_path);
  std::string decoded_storage;
  if (auto d = percent_decoded(raw)) decoded_storage = std::move(*d);
  // A successful decode holds at least one byte, so empty storage means there was nothing to
  // decode or an escape was broken; the raw text is used then.
  std::string_view path = decoded_storage.empty() ? raw : std::string_view(decoded_storage);

  std::string key;
  if (path.empty() || path.front() != '/') key = "/";
  key += path;
  if (const PackedAsset* a = find(key)) return a;
  if (const PackedAsset* a = find(key + ".html")) return a;
  // "/guide/" and "/guide" both look for "/guide/index.html".
  std::string dir = key;
  while (!dir.empty() && dir.back() == '/') dir.pop_back();
  if (const PackedAsset* a = find(dir + "/index.html")) return a;
  return find("/index.html");
}

Result<std::string> AssetTable::decompress(const PackedAsset& asset) const {
  return decompress_range(asset, 0, asset.size);
}

// Only chunks overlapping [offset, end) are decoded. With two chunks of 100 bytes, offset 150 and
// length 20, the first is passed over and the second is decoded with skip 50 and take 20. An
// offset at or past the end gives an empty string, not an error.
Result<std::string> AssetTable::decompress_range(const PackedAsset& asset, std::uint64_t offset,
                                                 std::uint64_t length) const {
  if (offset >= asset.size) return std::string();
  const std::uint64_t end = length >= asset.size - offset ? asset.size : offset + length;
  std::string out;
  out.reserve(end - offset);
  std::uint64_t chunk_start = 0;
  for (const PackedChunk& chunk : chunks(asset)) {
    const std::uint64_t chunk_end = chunk_start + chunk.size;
    if (chunk_end > offset && chunk_start < end) {
      const std::uint64_t skip = offset > chunk_start ? offset - chunk_start : 0;
      const std::uint64_t stop = std::min(end, chunk_end) - chunk_start;
      auto part = brotli_decode({chunk.data, chunk.stored_size}, chunk.size, skip, stop - skip);
      if (!part) return fail(std::string(asset.path) + ": " + part.error());
      out += *part;
    }
    if (chunk_end >= end) break;
    // Chunk positions are not stored but summed up from the sizes, so the chunks must come in file
    // order.
    chunk_start = chunk_end;
  }
  return out;
}

// A decoding failure is logged and then looks to the caller like a missing asset.
std::optional<desktop::Asset> AssetTable::resolve(std::string_view path) const {
  const PackedAsset* entry = lookup(path);
  if (!entry) return std::nullopt;
  auto bytes = decompress(*entry);
  if (!bytes) {
    log::error("app_lib::assets", bytes.error());
    return std::nullopt;
  }
  desktop::Asset asset;
  asset.mime_type = std::string(entry->mime_type);
  asset.bytes = std::move(*bytes);
  // A prefix test, so a type with parameters such as "text/html; charset=utf-8" also gets its
  // script hashes.
  if (entry->mime_type.starts_with("text/html")) {
    for (std::string_view h : global_script_hashes()) asset.script_hashes.emplace_back(h);
    for (std::string_view h : page_script_hashes(*entry)) asset.script_hashes.emplace_back(h);
  }
  return asset;
}

std::optional<std::string> AssetTable::resolve_range(std::string_view path, std::uint64_t offset,
                                                     std::uint64_t length,
                                                     std::uint64_t* total_length,
                                                     std::string* mime_type) const {
  const PackedAsset* entry = lookup(path);
  if (!entry) return std::nullopt;
  // The full size of the asset, not of the returned part. Both outputs are optional and are set
  // before decoding, so they are filled even if that fails.
  if (total_length) *total_length = entry->size;
  if (mime_type) *mime_type = std::string(entry->mime_type);
  // The cap may shorten the answer, so a caller has to go by the number of bytes returned.
  auto bytes = decompress_range(*entry, offset, std::min(length, kMaxRangeResponse));
  if (!bytes) {
    log::error("app_lib::assets", bytes.error());
    return std::nullopt;
  }
  return std::move(*bytes);
}

}  // namespace brindlow::manifest
