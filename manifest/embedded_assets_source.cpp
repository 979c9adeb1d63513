// The program serves the front end packed into embedded_asset_table().
#include "asset_table.h"
#include "manifest.h"

namespace brindlow::manifest {

const desktop::AssetSource& embedded_assets() { return embedded_asset_table(); }

}  // namespace brindlow::manifest
