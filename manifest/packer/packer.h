// The asset packer's steps, as a library so the tests can run them one by one:
// listing the build folder, brotli compression with its round-trip check, the
// script hashes of HTML pages, content types, the perfect hash and the C++
// output that puts the table into the program.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace brindlow::manifest::packer {

// The brotli window every stored stream declares (4 MiB).
inline constexpr int kWindowBits = 22;

struct SourceFile {
  std::string key;              // "/" + path relative to the root, forward slashes
  std::filesystem::path path;   // on disk
};

// Every regular file under root (following no links out of it), sorted by key.
Result<std::vector<SourceFile>> list_files(const std::filesystem::path& root);

// One complete brotli stream of `data` at the given quality with a 22-bit
// window, made with the streaming encoder (so an empty input also declares
// the window).
Result<std::string> compress(std::string_view data, int quality);

// Checks that `stream` is one brotli stream declaring a 22-bit window that
// decompresses to exactly `original` and ends at its last byte.
Status verify(std::string_view stream, std::string_view original);

// The text of each script element of an HTML page, in document order, as the
// browser's parser sees it (line breaks normalised to "\n"). Fails on markup
// whose script text the simple parse could get wrong ("<!--" in a script).
Result<std::vector<std::string>> script_texts(std::string_view html);

// 'sha256-<Base64 digest>' in the policy's source form (53 characters).
std::string policy_hash(std::string_view text);

// The content type served for a path, by extension.
std::string content_type(std::string_view path);

// True for files served in byte ranges (audio and video).
bool is_media(std::string_view content_type);

// True for formats that are compressed already (images, fonts, media): the
// packer spends less effort on them.
bool is_precompressed(std::string_view path);

struct PerfectHash {
  std::vector<std::uint32_t> displacements;  // per bucket
  std::vector<std::uint32_t> slots;          // slot -> key index
};

// A minimal perfect hash over distinct keys (asset_hash.h gives the probe).
Result<PerfectHash> build_perfect_hash(const std::vector<std::string>& keys);

struct PackOptions {
  std::filesystem::path root;
  // The generated file defines `const AssetTable& brindlow::manifest::<function>()`.
  std::string function = "embedded_asset_table";
  // Raw bytes per independently compressed chunk of a media file.
  std::uint32_t chunk_size = 1u << 20;
  // Scripts the host injects into every page under the page policy (their
  // hashes become the table's global list).
  std::vector<std::filesystem::path> global_scripts;
  int quality = 11;
  int precompressed_quality = 5;
  unsigned threads = 0;  // 0: one per processor
};

struct PackSummary {
  std::size_t files = 0;
  std::uint64_t raw_bytes = 0;
  std::uint64_t stored_bytes = 0;
};

// Packs the folder and returns the C++ source of the table.
Result<std::string> pack(const PackOptions& options, PackSummary* summary = nullptr);

}  // namespace brindlow::manifest::packer
