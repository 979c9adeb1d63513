// The updater: reads the update manifest, downloads the package for this
// host beside the running executable, checks its minisign signature and
// replaces the executable with it in one rename.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "common/result.h"
#include "desktop/updater/minisign.h"
#include "desktop/updater/release.h"

namespace brindlow::desktop::updater {

using Headers = std::map<std::string, std::string>;

struct Config {
  std::string endpoint;          // the update manifest's address
  std::string public_key;        // minisign key text or its Base64
  bool allow_loopback_http = false;
  std::string current_version;   // the running version
  std::string executable_path;   // the file an update replaces
};

struct DownloadEvent {
  enum class Kind { started, progress, finished };
  Kind kind = Kind::started;
  std::optional<std::uint64_t> content_length;  // started: the announced size, if any
  std::uint64_t chunk_length = 0;               // progress: bytes since the last event
};
using ProgressFn = std::function<void(const DownloadEvent&)>;

// A downloaded and verified package, waiting beside the executable.
struct StagedPackage {
  std::string path;
  std::string version;
};

// Largest package the updater accepts.
inline constexpr std::uint64_t kMaxPackageBytes = 1ull << 30;

class Updater {
 public:
  explicit Updater(Config config);

  // The published release when it is newer than the running version.
  Result<std::optional<Release>> check(const Headers& headers,
                                       std::chrono::milliseconds timeout) const;

  // Downloads the release's package to a temporary file in the executable's
  // folder and checks its signature. Before anything is fetched, the
  // signature's trusted comment must name exactly the release's version
  // ("version:<v>") and that version must be newer than the running one.
  // On any failure the file is removed and the executable is untouched.
  Result<StagedPackage> download(const Release& release, const Headers& headers,
                                 std::chrono::milliseconds timeout,
                                 const ProgressFn& progress) const;

  // Makes the staged package executable and renames it over the executable.
  Status install(const StagedPackage& staged) const;

  // Removes a staged package that will not be installed.
  static void discard(const StagedPackage& staged);

  const Config& config() const { return config_; }

 private:
  Config config_;
};

}  // namespace brindlow::desktop::updater
