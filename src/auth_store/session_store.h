// The session-token store behind the three token commands: the credential it
// lives in, the lock that serialises every access, the secret's encoding and
// the blocking bodies. Module-internal; the commands are in auth_store.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "platform/credentials.h"

namespace brindlow::auth_store {

// The user name of the credential; its target name is this user, a full stop
// and the application identifier.
inline constexpr std::string_view kSessionUser = "native-session";

// Every session token is this prefix (agreed with the service and the front
// end) followed by 43 URL-safe Base64 characters.
inline constexpr std::string_view kTokenPrefix = "bw_";
inline constexpr std::size_t kTokenLength = 46;

// The commands' error texts, as the page shows them.
namespace message {
inline constexpr std::string_view kInvalidSession = "Invalid Brindlow session";
inline constexpr std::string_view kBusy = "Secure storage is busy";
inline constexpr std::string_view kUnavailable = "Secure session storage is unavailable";
inline constexpr std::string_view kReadFailed =
    "Could not read your secure session. Unlock your system keychain and retry.";
inline constexpr std::string_view kSaveFailed = "Could not save your secure session";
inline constexpr std::string_view kClearFailed = "Could not clear your secure session";
}  // namespace message

// The lock every read, write and delete of the credential holds from before
// the entry is opened until the credential call has returned. When a body
// aborts abnormally while holding it (an exception escapes), the lock is
// marked broken: from then on every operation fails with kBusy without
// touching the store.
class SessionStoreLock {
 public:
  // Waits for the lock and runs body while holding it. When the lock is
  // broken, returns kBusy instead. An exception escaping body marks the lock
  // broken and propagates.
  template <class Body>
  auto hold(Body&& body) -> decltype(body()) {
    std::unique_lock lock(mutex_);
    if (broken_) return fail(std::string(message::kBusy));
    BreakOnUnwind mark{broken_, std::uncaught_exceptions()};
    return body();
  }

  bool broken() {
    std::lock_guard lock(mutex_);
    return broken_;
  }

 private:
  struct BreakOnUnwind {
    bool& broken;
    int exceptions_at_entry;
    ~BreakOnUnwind() {
      if (std::uncaught_exceptions() > exceptions_at_entry) broken = true;
    }
  };

  std::mutex mutex_;
  bool broken_ = false;
};

// The process-wide lock of the session store.
SessionStoreLock& session_store_lock();

// The credential of the session token for this application identifier.
platform::CredentialId session_credential(std::string_view service);

// UTF-8 text to UTF-16 little-endian code units (no terminator); nullopt when
// the text is not valid UTF-8.
std::optional<std::vector<std::uint8_t>> encode_utf16le(std::string_view text);
// The reverse; nullopt for an odd number of bytes or invalid UTF-16.
std::optional<std::string> decode_utf16le(std::span<const std::uint8_t> bytes);

// The blocking bodies: each takes the lock, opens the entry and performs one
// credential call. They never throw: an abnormal abort (which breaks the lock)
// is reported as kUnavailable.
Result<std::optional<std::string>> read_token_blocking(SessionStoreLock& lock,
                                                       platform::CredentialStore& store,
                                                       std::string_view service);
Status save_token_blocking(SessionStoreLock& lock, platform::CredentialStore& store,
                           std::string_view service, std::string_view token);
Status clear_token_blocking(SessionStoreLock& lock, platform::CredentialStore& store,
                            std::string_view service);

}  // namespace brindlow::auth_store
