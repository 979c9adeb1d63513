// The session token in the system's credential store: the bodies of the
// commands read_auth_token, store_auth_token and clear_auth_token.
//
// The token lives in one generic credential: target "native-session." followed
// by the application identifier, user "native-session", the secret the token
// as UTF-16 little-endian code units. Every access is serialised by one
// process-wide lock.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "desktop/app.h"

namespace brindlow::auth_store {

// The check store_auth_token makes before it touches the store (length and
// prefix only); cheap and lock-free, so a caller may run it before handing
// the work to the blocking pool.
Status check_session_token(std::string_view token);

// Blocking: run on the runtime's blocking pool. None of them throws.
//
// The stored token, or nullopt when there is none.
Result<std::optional<std::string>> read_auth_token(desktop::App& app);
// Checks the token, then creates or replaces the credential.
Status store_auth_token(desktop::App& app, const std::string& token);
// Deletes the credential; success also when there was none.
Status clear_auth_token(desktop::App& app);

}  // namespace brindlow::auth_store
