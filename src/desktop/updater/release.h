// What the update manifest says: the published version and, for this host's
// target, the package address and its signature; and the semantic-version
// order that decides whether it is newer than the running version.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace brindlow::desktop::updater {

// The target key of this host in the manifest's "platforms".
inline constexpr std::string_view kTarget = "linux-x86_64";

struct Version {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> prerelease;  // dot-separated identifiers
};

// "1.2.3", "v1.2.3-beta.2+build.7" (a leading "v" is ignored, build metadata
// does not take part in the order).
Result<Version> parse_version(std::string_view text);
// <0, 0 or >0 by semantic-version precedence.
int compare(const Version& a, const Version& b);

struct Release {
  std::string version;       // as published, e.g. "1.3.0"
  std::string notes;         // may be empty
  std::string pub_date;      // may be empty
  std::string url;           // the package for kTarget
  std::string signature;     // its minisign signature (text or Base64)
  std::string raw_json;      // the manifest as received
};

// Reads the manifest: `version`, `notes`, `pub_date`, and either
// `platforms`[kTarget] {url, signature} or `url` and `signature` directly.
Result<Release> parse_release(std::string_view json_text);

// Which addresses the updater may fetch: https, and with the development
// setting also plain http to this machine (127.0.0.1, ::1, localhost).
bool allowed_address(std::string_view url, bool allow_loopback_http);

}  // namespace brindlow::desktop::updater
