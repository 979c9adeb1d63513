// System-wide hot keys: the one service behind both the main-window hot key and
// the page's global-shortcut commands, so "is registered" sees both owners.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace brindlow::desktop {

namespace modifier {
inline constexpr std::uint32_t shift = 1u << 0;
inline constexpr std::uint32_t control = 1u << 1;
inline constexpr std::uint32_t alt = 1u << 2;
inline constexpr std::uint32_t super = 1u << 3;
}  // namespace modifier

// A parsed accelerator ("Control+Alt+W"): modifier bits and one key code name
// in a normal form ("KeyW", "Digit1", "ArrowUp", "F5", ...).
struct Accelerator {
  std::uint32_t modifiers = 0;
  std::string key;
  bool operator==(const Accelerator&) const = default;
  // Canonical text, also the identity used for registrations.
  std::string to_string() const;
};

// Parses an accelerator text; the error text says what is wrong.
Result<Accelerator> parse_accelerator(std::string_view text);

enum class HotKeyState { pressed, released };

using HotKeyHandler = std::function<void(const Accelerator&, HotKeyState)>;

class HotKeyService {
 public:
  virtual ~HotKeyService() = default;
  virtual bool is_registered(const Accelerator& accelerator) const = 0;
  // Fails when the combination is already registered here or held by another
  // program. The handler runs on the main thread, once per press and release.
  virtual Status register_hotkey(const Accelerator& accelerator, HotKeyHandler handler) = 0;
  virtual Status unregister(const Accelerator& accelerator) = 0;
};

}  // namespace brindlow::desktop
