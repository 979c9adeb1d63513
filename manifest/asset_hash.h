// The hash of the embedded asset table's perfect hash: FNV-1a over the path,
// then a 64-bit finaliser per probe. Shared by the packer (which chooses the
// displacements) and the run-time look-up, so both compute the same slots.
#pragma once

#include <cstdint>
#include <string_view>

namespace brindlow::manifest::asset_hash {

constexpr std::uint64_t path_hash(std::string_view path) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (char c : path) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ull;
  }
  return h;
}

constexpr std::uint64_t finalise(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ull;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebull;
  x ^= x >> 31;
  return x;
}

// The bucket of a path (its displacement is looked up there).
constexpr std::uint32_t bucket(std::uint64_t h, std::uint32_t buckets) {
  return static_cast<std::uint32_t>(finalise(h) % buckets);
}

// The slot of a path under a bucket's displacement.
constexpr std::uint32_t slot(std::uint64_t h, std::uint32_t displacement, std::uint32_t slots) {
  return static_cast<std::uint32_t>(
      finalise(h + (static_cast<std::uint64_t>(displacement) + 1) * 0x9e3779b97f4a7c15ull) % slots);
}

}  // namespace brindlow::manifest::asset_hash
