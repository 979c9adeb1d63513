#include "auth_store/auth_store.h"

#include "auth_store/session_store.h"
#include "platform/credentials.h"

namespace brindlow::auth_store {

Result<std::optional<std::string>> read_auth_token(desktop::App& app) {
  return read_token_blocking(session_store_lock(), platform::credentials(),
                             app.context().identifier);
}

Status store_auth_token(desktop::App& app, const std::string& token) {
  // Validation needs neither the lock nor the store: a refused token leaves
  // the stored credential as it was.
  if (auto checked = check_session_token(token); !checked) return checked;
  return save_token_blocking(session_store_lock(), platform::credentials(),
                             app.context().identifier, token);
}

Status clear_auth_token(desktop::App& app) {
  return clear_token_blocking(session_store_lock(), platform::credentials(),
                              app.context().identifier);
}

}  // namespace brindlow::auth_store
