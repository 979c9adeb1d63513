// Build tool: packs a front-end build folder into a C++ source file holding the
// embedded asset table (see manifest/asset_table.h).
//
//   pack_assets --root DIR --output OUT.cpp [--function NAME] [--chunk-size BYTES]
//               [--global-script FILE]... [--quality Q] [--depfile OUT.d]
#include <sodium.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "packer/packer.h"

namespace {

int usage() {
  std::cerr << "usage: pack_assets --root DIR --output OUT.cpp [--function NAME] "
               "[--chunk-size BYTES] [--global-script FILE]... [--quality Q]\n";
  // Exit status 2 marks a bad command line; failures after parsing return 1.
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  namespace packer = brindlow::manifest::packer;
  packer::PackOptions options;
  std::string output;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Each option takes a value, so the loop consumes arguments in pairs and a flag in last place
    // gets the usage text.
    if (i + 1 >= argc) return usage();
    std::string v = argv[++i];
    // std::stoul and std::stoi throw when the text has no leading number or it is out of range.
    try {
      // A repeated option overwrites the earlier value, except --global-script, which accumulates
      // in command-line order.
      if (a == "--root") options.root = v;
      else if (a == "--output") output = v;
      else if (a == "--function") options.function = v;
      else if (a == "--chunk-size") options.chunk_size = static_cast<std::uint32_t>(std::stoul(v));
      else if (a == "--global-script") options.global_scripts.emplace_back(v);
      else if (a == "--quality") options.quality = std::stoi(v);
      else return usage();
    } catch (const std::exception&) {
      return usage();
    }
  }
  if (options.root.empty() || output.empty()) return usage();
  // Must precede pack(), which hashes scripts with libsodium. A result of 1 means already
  // initialised, so only negatives are failures.
  if (sodium_init() < 0) {
    std::cerr << "pack_assets: libsodium failed to initialise\n";
    return 1;
  }
  packer::PackSummary summary;
  // The whole source is built in memory, so a packing error leaves the disk untouched.
  auto code = packer::pack(options, &summary);
  if (!code) {
    std::cerr << "pack_assets: " << options.root.string() << ": " << code.error() << "\n";
    return 1;
  }
  // Writing beside the target keeps the rename within one folder.
  std::string tmp = output + ".tmp";
  {
    // The enclosing block closes the stream, flushing its buffer, before the rename.
    std::ofstream out(tmp, std::ios::binary);
    out << *code;
    if (!out) {
      std::cerr << "pack_assets: cannot write " << tmp << "\n";
      return 1;
    }
  }
  if (std::rename(tmp.c_str(), output.c_str()) != 0) {
    std::cerr << "pack_assets: cannot write " << output << "\n";
    return 1;
  }
  std::cout << "pack_assets: " << summary.files << " files, " << summary.raw_bytes
            << " bytes stored in " << summary.stored_bytes << " bytes\n";
  return 0;
}
