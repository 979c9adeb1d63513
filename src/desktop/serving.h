// Serving the embedded front end on the local scheme: whole files, byte ranges
// for media, and the page security policy on HTML pages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/backend.h"
#include "desktop/context.h"

namespace brindlow::desktop {

// The page policy with extra script sources (the page's inline-script hashes)
// added to script-src; a policy without script-src gets one from default-src.
std::string policy_with_script_sources(const std::string& policy,
                                       const std::vector<std::string>& sources);

// The addresses the page policy lets a frame load (its frame-src, else
// child-src, else default-src). An address these sources do not admit can
// never load in any frame of a local page, so its request need not be sent.
// Matching is kept on the generous side: paths are not compared, a source
// without a scheme counts for http and https, and an http source also admits
// https on the same host, as the policy itself does.
class FrameSources {
 public:
  // No policy, or one without any of the three directives: every address.
  static FrameSources of_policy(std::string_view policy);
  bool admits(std::string_view uri) const;

 private:
  bool any_ = true;
  std::vector<std::string> sources_;
};

struct ByteRange {
  std::uint64_t start = 0;
  std::uint64_t length = 0;  // UINT64_MAX: to the end
  bool suffix = false;       // the last `length` bytes
};

// One range of a Range header ("bytes=A-B", "bytes=A-", "bytes=-N"); nullopt
// for anything else (several ranges, other units, malformed), which is then
// answered with the whole file.
std::optional<ByteRange> parse_range(const std::string& header);

// The response for a request path of the local scheme; nullopt means 404.
// HTML pages are always served whole, with `policy` (when not empty) and
// their inline-script hashes; other files honour a single byte range.
std::optional<PageHooks::Response> serve_asset(const AssetSource& assets,
                                               const std::string& policy,
                                               const std::string& path,
                                               const std::optional<std::string>& range);

}  // namespace brindlow::desktop
