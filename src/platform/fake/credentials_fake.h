// An in-memory credential store for unit tests: credentials are kept by target
// name, like generic credentials. Tests can place raw secrets, make any call
// fail or throw, run a hook inside every call, and count calls.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/credentials.h"

namespace brindlow::platform::fake {

enum class CredentialCall { open, read, write, remove };

class FakeCredentialStore final : public CredentialStore {
 public:
  std::expected<std::unique_ptr<CredentialEntry>, CredentialError> open(
      const CredentialId& id) override;

  // ---- test controls (thread-safe)

  struct Stored {
    CredentialId id;
    std::vector<std::uint8_t> secret;
  };

  // The credential stored under this target name, if any.
  std::optional<Stored> find(std::string_view target) const;
  std::size_t size() const;

  // Places a credential directly (as another program or an older version of
  // this one might have written it).
  void put(const CredentialId& id, std::vector<std::uint8_t> secret);

  // Makes every later call of this kind fail with the error (nullopt: work
  // again). The failing call changes nothing.
  void fail(CredentialCall call, std::optional<CredentialError> error);

  // Makes every later call of this kind throw std::runtime_error, as a
  // backend that aborts abnormally would.
  void throw_in(CredentialCall call, bool enabled);

  // Runs at the start of every call (before failures and effects), outside
  // the fake's own lock, so it may block.
  void set_hook(std::function<void(CredentialCall)> hook);

  // How many calls of this kind were made (failed ones included).
  std::size_t calls(CredentialCall call) const;
  std::size_t total_calls() const;

  // Forgets every credential, failure, hook and count.
  void reset();

 private:
  friend class FakeEntry;
  // Counts the call, runs the hook, then applies the scripted failure: an
  // exception, an error, or nothing.
  std::optional<CredentialError> begin(CredentialCall call);

  mutable std::mutex mutex_;
  std::map<std::string, Stored, std::less<>> stored_;
  std::array<std::optional<CredentialError>, 4> failures_{};
  std::array<bool, 4> throws_{};
  std::array<std::size_t, 4> calls_{};
  std::function<void(CredentialCall)> hook_;
};

// The store platform::credentials() returns in the fake backend.
FakeCredentialStore& fake_credentials();

}  // namespace brindlow::platform::fake
