// The system credential store: one generic credential per (target, user),
// holding a secret as raw bytes. On Windows this is the Credential Manager;
// on Linux the Secret Service (the default, persistent collection); unit tests
// link a scriptable in-memory store.
//
// The store's own error details (codes, messages) never leave this layer:
// callers only learn which class a failure falls into.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace brindlow::platform {

enum class CredentialError {
  // There is no such credential (read and remove only).
  not_found,
  // The store cannot be reached at all (opening an entry only).
  unavailable,
  // Every other failure: locked or refused, a time-out, a bad reply.
  failed,
};

// Which credential: the target name is what the credential is found by; the
// service and the user name are kept with it.
struct CredentialId {
  std::string target;
  std::string service;
  std::string user;
};

// An opened credential entry. Each call is bounded in time; a call that runs
// out of time fails with CredentialError::failed.
class CredentialEntry {
 public:
  virtual ~CredentialEntry() = default;

  // The secret bytes exactly as stored, or not_found / failed.
  virtual std::expected<std::vector<std::uint8_t>, CredentialError> read() = 0;
  // Creates the credential or replaces the existing one; failed on error.
  virtual std::expected<void, CredentialError> write(std::span<const std::uint8_t> secret) = 0;
  // Deletes the credential; not_found when there was none, failed on error.
  virtual std::expected<void, CredentialError> remove() = 0;
};

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;

  // Opens the entry for id; fails with CredentialError::unavailable when the
  // store cannot be reached (no store on this system, no answer in time).
  // Thread-safe; an entry is used by one thread at a time.
  virtual std::expected<std::unique_ptr<CredentialEntry>, CredentialError> open(
      const CredentialId& id) = 0;
};

// The store of the backend the program was linked with.
CredentialStore& credentials();

}  // namespace brindlow::platform
