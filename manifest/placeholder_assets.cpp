// Until the packer embeds the built front end, the program serves one page that
// says so.
#include "manifest.h"

namespace brindlow::manifest {
namespace {

class PlaceholderAssets final : public desktop::AssetSource {
 public:
  std::optional<desktop::Asset> resolve(std::string_view) const override {
    desktop::Asset a;
    a.mime_type = "text/html; charset=utf-8";
    a.bytes =
        "<!doctype html><html><head><meta charset=\"utf-8\"><title>Brindlow</title></head>"
        "<body><p>The front end is not embedded in this build yet.</p></body></html>";
    return a;
  }
};

}  // namespace

const desktop::AssetSource& embedded_assets() {
  static const PlaceholderAssets assets;
  return assets;
}

}  // namespace brindlow::manifest
