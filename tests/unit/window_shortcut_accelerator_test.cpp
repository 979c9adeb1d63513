// Accelerator texts as the page's shortcut registry writes them, parsed into
// the combinations the hot-key service registers.
#include <gtest/gtest.h>

#include "desktop/hotkeys.h"

namespace brindlow {
namespace {

namespace m = desktop::modifier;

// The key is the normalised name, not the typed one: W becomes KeyW and 1 becomes Digit1.
struct ParseCase {
  std::string text;
  std::uint32_t modifiers;
  std::string key;
  std::string canonical;
};

TEST(Accelerator, ParsesThePagesCombinations) {
  // Several spellings share one modifier: Control, ctrl, CommandOrControl and CmdOrCtrl give
  // control, while Command, Meta and Super give super. Plus maps to the Equal key without adding
  // shift. F5 shows that a key may stand without modifiers.
  const ParseCase cases[] = {
      {"Control+Alt+W", m::control | m::alt, "KeyW", "Control+Alt+KeyW"},
      {"Control+Alt+1", m::control | m::alt, "Digit1", "Control+Alt+Digit1"},
      {"Control+3", m::control, "Digit3", "Control+Digit3"},
      {"Control+Alt+ArrowUp", m::control | m::alt, "ArrowUp", "Control+Alt+ArrowUp"},
      {"Alt+7", m::alt, "Digit7", "Alt+Digit7"},
      {"Control+Shift+A", m::control | m::shift, "KeyA", "Control+Shift+KeyA"},
      {"Shift+Control+K", m::control | m::shift, "KeyK", "Control+Shift+KeyK"},
      {"F5", 0, "F5", "F5"},
      {"Control+F24", m::control, "F24", "Control+F24"},
      {"ctrl + alt + w", m::control | m::alt, "KeyW", "Control+Alt+KeyW"},
      {"CommandOrControl+Q", m::control, "KeyQ", "Control+KeyQ"},
      {"CmdOrCtrl+KeyB", m::control, "KeyB", "Control+KeyB"},
      {"Meta+Space", m::super, "Space", "Super+Space"},
      {"Super+Escape", m::super, "Escape", "Super+Escape"},
      {"Command+Enter", m::super, "Enter", "Super+Enter"},
      {"Option+Up", m::alt, "ArrowUp", "Alt+ArrowUp"},
      {"Control+Plus", m::control, "Equal", "Control+Equal"},
      {"Control+Shift+Minus", m::control | m::shift, "Minus", "Control+Shift+Minus"},
      {"Alt+PageDown", m::alt, "PageDown", "Alt+PageDown"},
      {"Control+Digit0", m::control, "Digit0", "Control+Digit0"},
      {"Control+Numpad5", m::control, "Numpad5", "Control+Numpad5"},
      {"Control+Alt+Shift+Super+Delete", m::control | m::alt | m::shift | m::super, "Delete",
       "Control+Alt+Shift+Super+Delete"},
  };
  for (const auto& c : cases) {
    auto a = desktop::parse_accelerator(c.text);
    // Must be an ASSERT, because the lines below dereference the result. It ends the test at the
    // first text that fails to parse.
    ASSERT_TRUE(a) << c.text << ": " << a.error();
    EXPECT_EQ(a->modifiers, c.modifiers) << c.text;
    EXPECT_EQ(a->key, c.key) << c.text;
    // The canonical order is Control, Alt, Shift, Super, whatever was typed: Shift+Control+K comes
    // out as Control+Shift+KeyK.
    EXPECT_EQ(a->to_string(), c.canonical) << c.text;
    // The canonical text parses back to the same combination.
    EXPECT_EQ(desktop::parse_accelerator(a->to_string()), a) << c.text;
  }
}

TEST(Accelerator, RejectsWhatIsNotOneKeyWithModifiers) {
  // The messages quote the text as given, blanks included. A part that is no known modifier is
  // taken for a key, which is why Hyper is reported as an unknown key. The function keys run from
  // F1 to F24, so F0 and F25 are refused.
  const std::pair<std::string, std::string> cases[] = {
      {"", "Shortcut `` is empty"},
      {"   ", "Shortcut `   ` is empty"},
      {"Control+", "Shortcut `Control+` has an empty part"},
      {"+W", "Shortcut `+W` has an empty part"},
      {"Control+Alt", "Shortcut `Control+Alt` has no key"},
      {"Control+A+B", "Shortcut `Control+A+B` has more than one key"},
      {"Control+Hyper", "Unknown key `Hyper` in shortcut `Control+Hyper`"},
      {"F25", "Unknown key `F25` in shortcut `F25`"},
      {"F0", "Unknown key `F0` in shortcut `F0`"},
      {"Control+ä", "Unknown key `ä` in shortcut `Control+ä`"},
  };
  for (const auto& [text, error] : cases) {
    auto a = desktop::parse_accelerator(text);
    // Stops before error() is read from a result that holds a combination.
    ASSERT_FALSE(a) << text;
    EXPECT_EQ(a.error(), error);
  }
}

// Equality goes by modifiers and key, not by the typed text, so case, order and aliases make no
// difference.
TEST(Accelerator, SpellingsOfOneCombinationAreEqual) {
  auto a = desktop::parse_accelerator("Control+Alt+W").value();
  for (const char* other : {"ctrl+alt+w", "Alt+Control+KeyW", "CommandOrControl+Option+w"}) {
    EXPECT_EQ(desktop::parse_accelerator(other).value(), a) << other;
  }
  // A different modifier with the same key has to stay a different combination.
  EXPECT_NE(desktop::parse_accelerator("Control+Shift+W").value(), a);
}

}  // namespace
}  // namespace brindlow
