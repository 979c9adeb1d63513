#include "platform/fake/credentials_fake.h"

#include <stdexcept>
#include <utility>

namespace brindlow::platform::fake {

class FakeEntry final : public CredentialEntry {
 public:
  FakeEntry(FakeCredentialStore& store, CredentialId id) : store_(store), id_(std::move(id)) {}

  std::expected<std::vector<std::uint8_t>, CredentialError> read() override {
    if (auto error = store_.begin(CredentialCall::read)) return std::unexpected(*error);
    std::lock_guard lock(store_.mutex_);
    auto it = store_.stored_.find(id_.target);
    if (it == store_.stored_.end()) return std::unexpected(CredentialError::not_found);
    return it->second.secret;
  }

  std::expected<void, CredentialError> write(std::span<const std::uint8_t> secret) override {
    if (auto error = store_.begin(CredentialCall::write)) return std::unexpected(*error);
    std::lock_guard lock(store_.mutex_);
    store_.stored_[id_.target] = {id_, std::vector<std::uint8_t>(secret.begin(), secret.end())};
    return {};
  }

  std::expected<void, CredentialError> remove() override {
    if (auto error = store_.begin(CredentialCall::remove)) return std::unexpected(*error);
    std::lock_guard lock(store_.mutex_);
    if (store_.stored_.erase(id_.target) == 0) return std::unexpected(CredentialError::not_found);
    return {};
  }

 private:
  FakeCredentialStore& store_;
  CredentialId id_;
};

std::expected<std::unique_ptr<CredentialEntry>, CredentialError> FakeCredentialStore::open(
    const CredentialId& id) {
  if (auto error = begin(CredentialCall::open)) return std::unexpected(*error);
  return std::make_unique<FakeEntry>(*this, id);
}

std::optional<CredentialError> FakeCredentialStore::begin(CredentialCall call) {
  const auto i = static_cast<std::size_t>(call);
  std::function<void(CredentialCall)> hook;
  {
    std::lock_guard lock(mutex_);
    ++calls_[i];
    hook = hook_;
  }
  if (hook) hook(call);
  std::lock_guard lock(mutex_);
  if (throws_[i]) throw std::runtime_error("fake credential store aborted");
  return failures_[i];
}

std::optional<FakeCredentialStore::Stored> FakeCredentialStore::find(std::string_view target) const {
  std::lock_guard lock(mutex_);
  auto it = stored_.find(target);
  if (it == stored_.end()) return std::nullopt;
  return it->second;
}

std::size_t FakeCredentialStore::size() const {
  std::lock_guard lock(mutex_);
  return stored_.size();
}

void FakeCredentialStore::put(const CredentialId& id, std::vector<std::uint8_t> secret) {
  std::lock_guard lock(mutex_);
  stored_[id.target] = {id, std::move(secret)};
}

void FakeCredentialStore::fail(CredentialCall call, std::optional<CredentialError> error) {
  std::lock_guard lock(mutex_);
  failures_[static_cast<std::size_t>(call)] = error;
}

void FakeCredentialStore::throw_in(CredentialCall call, bool enabled) {
  std::lock_guard lock(mutex_);
  throws_[static_cast<std::size_t>(call)] = enabled;
}

void FakeCredentialStore::set_hook(std::function<void(CredentialCall)> hook) {
  std::lock_guard lock(mutex_);
  hook_ = std::move(hook);
}

std::size_t FakeCredentialStore::calls(CredentialCall call) const {
  std::lock_guard lock(mutex_);
  return calls_[static_cast<std::size_t>(call)];
}

std::size_t FakeCredentialStore::total_calls() const {
  std::lock_guard lock(mutex_);
  std::size_t n = 0;
  for (auto c : calls_) n += c;
  return n;
}

void FakeCredentialStore::reset() {
  std::lock_guard lock(mutex_);
  stored_.clear();
  failures_ = {};
  throws_ = {};
  calls_ = {};
  hook_ = nullptr;
}

FakeCredentialStore& fake_credentials() {
  static FakeCredentialStore* store = new FakeCredentialStore();  // lives until exit
  return *store;
}

}  // namespace brindlow::platform::fake

namespace brindlow::platform {

CredentialStore& credentials() { return fake::fake_credentials(); }

}  // namespace brindlow::platform
