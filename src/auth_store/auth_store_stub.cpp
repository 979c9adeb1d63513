// Placeholder bodies until the token store is built.
#include "auth_store/auth_store.h"
#include "common/not_available.h"

namespace brindlow::auth_store {

Result<std::optional<std::string>> read_auth_token(desktop::App&) {
  return not_available("read_auth_token");
}
Status store_auth_token(desktop::App&, const std::string&) {
  return not_available("store_auth_token");
}
Status clear_auth_token(desktop::App&) { return not_available("clear_auth_token"); }

}  // namespace brindlow::auth_store
