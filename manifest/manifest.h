// The application's build-time description, in generated form.
#pragma once

#include "desktop/context.h"

namespace brindlow::manifest {

// The context the application is built from (identity, window "main", the
// capability, the page policy, the embedded assets).
desktop::Context make_context();

// The embedded front end (defined by the asset table linked in).
const desktop::AssetSource& embedded_assets();

}  // namespace brindlow::manifest
