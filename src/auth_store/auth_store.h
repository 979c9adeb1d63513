// The session token in the system's credential store.
#pragma once

#include <optional>
#include <string>

#include "common/result.h"
#include "desktop/app.h"

namespace brindlow::auth_store {

// Blocking: run on the runtime's blocking pool.
Result<std::optional<std::string>> read_auth_token(desktop::App& app);
Status store_auth_token(desktop::App& app, const std::string& token);
Status clear_auth_token(desktop::App& app);

}  // namespace brindlow::auth_store
