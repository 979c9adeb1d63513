// The fake display affinity for unit tests. It holds the affinity of every
// window (WDA_NONE until set) and applies writes to it, so a test states the
// situation (what the window has, whether reads or writes fail, a value that
// lands differently from the one written) and reads back what the program did.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/display_affinity.h"

namespace brindlow::platform::fake {

class FakeDisplayAffinity final : public DisplayAffinity {
 public:
  struct Write {
    std::uint64_t window;
    std::uint32_t value;
    bool operator==(const Write&) const = default;
  };

  Result<std::uint32_t> read(std::uint64_t window) override;
  Status write(std::uint64_t window, std::uint32_t value) override;

  // The window's current affinity.
  void set_affinity(std::uint64_t window, std::uint32_t value);
  std::uint32_t affinity(std::uint64_t window) const;
  // Reads (writes) fail with this text until cleared with nullopt; a failed
  // write leaves the affinity as it was.
  void set_read_failure(std::optional<std::string> error);
  void set_write_failure(std::optional<std::string> error);
  // A successful write of `written` leaves `landed` on the window (as when
  // the system keeps a different mode); nullopt for `landed` clears the rule.
  void set_landing(std::uint32_t written, std::optional<std::uint32_t> landed);

  // Every write attempted, failed ones included, in order.
  std::vector<Write> writes() const;
  int reads() const;
  // No windows, no failures, no landing rules, nothing recorded.
  void reset();

 private:
  mutable std::mutex mutex_;
  std::map<std::uint64_t, std::uint32_t> affinity_;
  std::optional<std::string> read_failure_;
  std::optional<std::string> write_failure_;
  std::map<std::uint32_t, std::uint32_t> landing_;
  std::vector<Write> writes_;
  int reads_ = 0;
};

// The instance that platform::display_affinity() returns in unit tests.
FakeDisplayAffinity& fake_display_affinity();

}  // namespace brindlow::platform::fake
