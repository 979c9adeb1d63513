// Figures for the embedded asset table (see manifest/asset_table.h):
//   - the packed front end: files, bytes, stored bytes;
//   - look-up by path: the table's perfect hash against std::unordered_map and
//     std::map over the same keys, built in this run;
//   - decompression of the largest file (MB/s);
//   - a 256 KiB range near the end of a 32 MiB media file: chunked storage
//     against one stream decoded up to the range's end.
#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "asset_table.h"
#include "packer/packer.h"

namespace {

using namespace brindlow::manifest;
using Clock = std::chrono::steady_clock;

// Keeps the shortest of the rounds, since interruptions and cold caches can only lengthen a run.
// The 1e30 start value is replaced by the first round; with zero rounds it would be returned as it
// is.
template <class F>
double best_seconds(int rounds, F&& f) {
  double best = 1e30;
  for (int r = 0; r < rounds; ++r) {
    auto t0 = Clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
  }
  return best;
}

// Each timed result is stored here: a volatile write must be carried out, so the compiler cannot
// drop the work that produced the value.
volatile std::uintptr_t sink;

}  // namespace

int main() {
  // sodium_init returns 1 when the library is already initialised, so only a negative value is a
  // failure.
  if (sodium_init() < 0) return 1;
  const AssetTable& table = embedded_asset_table();
  std::uint64_t raw = 0, stored = 0;
  std::vector<std::string_view> keys;
  const PackedAsset* largest = nullptr;
  for (const PackedAsset& a : table.entries()) {
    keys.push_back(a.path);
    raw += a.size;
    for (const PackedChunk& c : table.chunks(a)) stored += c.stored_size;
    // The strict comparison keeps the first of several files of equal size.
    if (!largest || a.size > largest->size) largest = &a;
  }
  std::printf("packed front end: %zu files, %llu bytes stored in %llu (%.1f %%)\n", keys.size(),
              static_cast<unsigned long long>(raw), static_cast<unsigned long long>(stored),
              raw ? 100.0 * static_cast<double>(stored) / static_cast<double>(raw) : 0.0);
  // An empty table must stop here: the modulo below would divide by zero and largest would still
  // be null.
  if (keys.empty()) return 0;

  // Look-ups in a shuffled order, with fresh strings as requests arrive.
  std::vector<std::string> requests;
  std::mt19937 rng(1);
  // Each request is its own std::string copy, so a look-up compares against bytes outside the
  // table's memory. The fixed seed gives the same sequence of draws in each run.
  for (int i = 0; i < 200000; ++i) requests.emplace_back(keys[rng() % keys.size()]);
  std::unordered_map<std::string_view, const PackedAsset*> hashed;
  std::map<std::string_view, const PackedAsset*> ordered;
  for (const PackedAsset& a : table.entries()) {
    hashed[a.path] = &a;
    ordered[a.path] = &a;
  }
  const double t_table = best_seconds(5, [&] {
    for (const auto& r : requests) sink = reinterpret_cast<std::uintptr_t>(table.find(r));
  });
  const double t_hash = best_seconds(5, [&] {
    // The iterator is dereferenced without an end check because every request was drawn from the
    // keys that filled both maps.
    for (const auto& r : requests) sink = reinterpret_cast<std::uintptr_t>(hashed.find(r)->second);
  });
  const double t_map = best_seconds(5, [&] {
    for (const auto& r : requests) sink = reinterpret_cast<std::uintptr_t>(ordered.find(r)->second);
  });
  const double n = static_cast<double>(requests.size());
  std::printf("look-up: table %.1f ns, unordered_map %.1f ns (%.2fx), map %.1f ns (%.2fx)\n",
              1e9 * t_table / n, 1e9 * t_hash / n, t_hash / t_table, 1e9 * t_map / n,
              t_map / t_table);

  const double t_largest = best_seconds(5, [&] { sink = table.decompress(*largest)->size(); });
  std::printf("decompress %.*s (%llu bytes): %.1f ms, %.0f MB/s\n",
              static_cast<int>(largest->path.size()), largest->path.data(),
              static_cast<unsigned long long>(largest->size), 1e3 * t_largest,
              static_cast<double>(largest->size) / t_largest / 1e6);

  // Synthetic media: barely compressible bytes, as video is.
  const std::size_t media_size = 32u << 20, chunk = 1u << 20;
  std::string media(media_size, '\0');
  for (auto& c : media) c = static_cast<char>(rng());
  std::vector<std::string> streams;
  // 32 MiB in steps of 1 MiB gives 32 streams, each compressed on its own so that it can be
  // decoded without the ones before it.
  for (std::size_t off = 0; off < media_size; off += chunk) {
    streams.push_back(packer::compress(std::string_view(media).substr(off, chunk), 5).value());
  }
  std::vector<PackedChunk> chunks;
  // The chunks point into the strings held by streams, so that vector must not grow or change
  // while they are in use.
  for (auto& s : streams) {
    chunks.push_back({reinterpret_cast<const unsigned char*>(s.data()),
                      static_cast<std::uint32_t>(s.size()), static_cast<std::uint32_t>(chunk)});
  }
  const PackedAsset clip{"/clip.mp4", "video/mp4", media_size, 0,
                         static_cast<std::uint32_t>(chunks.size()), 0, 0};
  const std::uint32_t displacements[] = {0}, slots[] = {0};
  AssetTable chunked(PackedTable{{&clip, 1}, chunks, displacements, slots, {}, {}, 
                                 static_cast<std::uint32_t>(chunk)});
  // Same bytes and same quality setting as the chunks, which leaves the split as the difference
  // between the two.
  const std::string whole = packer::compress(media, 5).value();
  // The range starts 1000 bytes into the last chunk (32,505,856 + 1000 = 32,506,856) and ends at
  // 32,769,000, before the media's end at 33,554,432. It therefore touches one chunk, while the
  // single stream has to be decoded from its beginning.
  const std::uint64_t offset = media_size - (1u << 20) + 1000, length = 256u << 10;
  const double t_chunked = best_seconds(5, [&] {
    sink = chunked.decompress_range(clip, offset, length)->size();
  });
  const double t_stream = best_seconds(5, [&] {
    sink = brotli_decode({reinterpret_cast<const unsigned char*>(whole.data()), whole.size()},
                         media_size, offset, length)->size();
  });
  std::printf("range of 256 KiB near the end of 32 MiB media: chunked %.2f ms, one stream %.2f ms "
              "(%.1fx)\n",
              1e3 * t_chunked, 1e3 * t_stream, t_stream / t_chunked);
  return 0;
}
