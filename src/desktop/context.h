// What the application is built from: identity, windows, the capability that
// decides which commands the page may call, the page security policy and the
// embedded assets. Produced at build time from manifest/.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace brindlow::desktop {

// The local origin the page is served from.
inline constexpr std::string_view kLocalScheme = "brindlow";
inline constexpr std::string_view kLocalHost = "localhost";
inline constexpr std::string_view kLocalOrigin = "brindlow://localhost";

struct WindowOptions {
  std::string label = "main";
  std::string page = "index.html";
  std::string title;
  double width = 800;   // logical pixels
  double height = 600;  // logical pixels
  bool decorations = true;
  bool transparent = false;
  bool shadow = true;
  bool content_protected = false;
  bool drag_drop = true;
  bool fit_to_work_area = false;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool visible = true;
  bool focus = true;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool devtools = false;
  bool create_at_start = true;
  // A window whose page talks to the host stays unmapped until the page shows
  // its first content, and shows anyway after this long.
  std::chrono::milliseconds reveal_fallback{4000};
};

// One served file, decompressed.
struct Asset {
  std::string mime_type;
  std::string bytes;
  // Extra script-src sources for an HTML page (its inline script hashes).
  std::vector<std::string> script_hashes;
};

class AssetSource {
 public:
  virtual ~AssetSource() = default;
  // Looks a request path up (query already stripped), with the single-page
  // fall-backs applied; nullopt means not found.
  virtual std::optional<Asset> resolve(std::string_view path) const = 0;
  // Byte length and a slice of an asset without decompressing what is not
  // needed, for range requests on media. The default decompresses fully.
  virtual std::optional<std::string> resolve_range(std::string_view path, std::uint64_t offset,
                                                   std::uint64_t length,
                                                   std::uint64_t* total_length,
                                                   std::string* mime_type) const;
};

struct Capability {
  std::string window = "main";
  // The only origin whose pages may call anything.
  std::string origin = std::string(kLocalOrigin);
  // Every command (application and framework) the page may call.
  std::set<std::string, std::less<>> commands;
};

struct UpdaterSettings {
  std::string endpoint;
  std::string public_key;  // base64 of the minisign public key text
  // Development builds also fetch plain http from this machine (the stand-in);
  // release builds fetch only https.
  bool allow_loopback_http = false;
};

struct Context {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowOptions> windows;
  Capability capability;
  // The page security policy of served HTML pages, without the script hashes
  // (they are added per page and from the injected scripts).
  std::string content_security_policy;
  const AssetSource* assets = nullptr;
  UpdaterSettings updater;
};

}  // namespace brindlow::desktop
