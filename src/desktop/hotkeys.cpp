// Accelerator texts: "Control+Alt+W", "Ctrl+Shift+F5", "CommandOrControl+Digit1".
// Modifiers are matched without regard to case; the key is normalised to its
// key-code name ("KeyW", "Digit1", "ArrowUp", "F5", "Space", ...).
#include "desktop/hotkeys.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>

namespace brindlow::desktop {
namespace {

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// bytes above 127 have where char is signed.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The result is a view into the caller's text, so it must not outlive that text.
std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Expects a lower-case word and matches it whole. `command` alone means super, while the
// `commandor...` and `cmdor...` spellings mean control.
std::optional<std::uint32_t> modifier_bit(const std::string& word) {
  static constexpr std::pair<std::string_view, std::uint32_t> table[] = {
      {"control", modifier::control},
      {"ctrl", modifier::control},
      // Control is the host's command modifier.
      {"commandorcontrol", modifier::control},
      {"commandorctrl", modifier::control},
      {"cmdorcontrol", modifier::control},
      {"cmdorctrl", modifier::control},
      {"alt", modifier::alt},
      {"option", modifier::alt},
      {"shift", modifier::shift},
      {"super", modifier::super},
      {"meta", modifier::super},
      {"win", modifier::super},
      {"windows", modifier::super},
      {"command", modifier::super},
      {"cmd", modifier::super},
  };
  for (const auto& [name, bit] : table) {
    if (word == name) return bit;
  }
  return std::nullopt;
}

// Named keys by their lower-case spellings.
std::optional<std::string> named_key(const std::string& word) {
  // Several spellings may lead to one code, but each code's own lower-case form is listed too, so
  // that text written by Accelerator::to_string parses again. Letters, digits, numpad digits and
  // function keys are not here, as key_code computes them.
  static constexpr std::pair<std::string_view, std::string_view> table[] = {
      {"arrowup", "ArrowUp"},
      {"up", "ArrowUp"},
      {"arrowdown", "ArrowDown"},
      {"down", "ArrowDown"},
      {"arrowleft", "ArrowLeft"},
      {"left", "ArrowLeft"},
      {"arrowright", "ArrowRight"},
      {"right", "ArrowRight"},
      {"space", "Space"},
      {"spacebar", "Space"},
      {" ", "Space"},
      {"enter", "Enter"},
      {"return", "Enter"},
      {"escape", "Escape"},
      {"esc", "Escape"},
      {"tab", "Tab"},
      {"backspace", "Backspace"},
      {"delete", "Delete"},
      {"del", "Delete"},
      {"insert", "Insert"},
      {"ins", "Insert"},
      {"home", "Home"},
      {"end", "End"},
      {"pageup", "PageUp"},
      {"pagedown", "PageDown"},
      {"capslock", "CapsLock"},
      {"numlock", "NumLock"},
      {"scrolllock", "ScrollLock"},
      {"printscreen", "PrintScreen"},
      {"print", "PrintScreen"},
      {"pause", "Pause"},
      {"contextmenu", "ContextMenu"},
      {"-", "Minus"},
      {"minus", "Minus"},
      {"=", "Equal"},
      {"equal", "Equal"},
      // "+" is the shifted "=" key; the page writes it as "Plus".
      {"plus", "Equal"},
      {"[", "BracketLeft"},
      {"bracketleft", "BracketLeft"},
      {"]", "BracketRight"},
      {"bracketright", "BracketRight"},
      {"\\", "Backslash"},
      {"backslash", "Backslash"},
      {";", "Semicolon"},
      {"semicolon", "Semicolon"},
      {"'", "Quote"},
      {"quote", "Quote"},
      {",", "Comma"},
      {"comma", "Comma"},
      {".", "Period"},
      {"period", "Period"},
      {"/", "Slash"},
      {"slash", "Slash"},
      {"`", "Backquote"},
      {"backquote", "Backquote"},
      {"numpadadd", "NumpadAdd"},
      {"numadd", "NumpadAdd"},
      {"numpadsubtract", "NumpadSubtract"},
      {"numsubtract", "NumpadSubtract"},
      {"numpadmultiply", "NumpadMultiply"},
      {"nummultiply", "NumpadMultiply"},
      {"numpaddivide", "NumpadDivide"},
      {"numdivide", "NumpadDivide"},
      {"numpaddecimal", "NumpadDecimal"},
      {"numdecimal", "NumpadDecimal"},
      {"numpadenter", "NumpadEnter"},
      {"numenter", "NumpadEnter"},
      {"numpadequal", "NumpadEqual"},
      {"audiovolumeup", "AudioVolumeUp"},
      {"volumeup", "AudioVolumeUp"},
      {"audiovolumedown", "AudioVolumeDown"},
      {"volumedown", "AudioVolumeDown"},
      {"audiovolumemute", "AudioVolumeMute"},
      {"volumemute", "AudioVolumeMute"},
      {"mediaplaypause", "MediaPlayPause"},
      {"mediastop", "MediaStop"},
      {"mediatracknext", "MediaTrackNext"},
      {"mediatrackprevious", "MediaTrackPrevious"},
      {"mediaplay", "MediaPlayPause"},
  };
  for (const auto& [name, code] : table) {
    if (word == name) return std::string(code);
  }
  return std::nullopt;
}

// An empty text is not a number, hence the first test; std::all_of alone would accept it.
bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Tries the computed families first and leaves the rest to named_key. The case of the input is
// dropped here, so `w`, `W` and `KeyW` all give `KeyW`.
std::optional<std::string> key_code(std::string_view part) {
  std::string word = lower(part);
  // Other single characters, such as `-` or a space, fall through to the named keys.
  if (word.size() == 1) {
    char c = word[0];
    if (c >= 'a' && c <= 'z') return std::string("Key") + static_cast<char>(c - 'a' + 'A');
    if (c >= '0' && c <= '9') return std::string("Digit") + c;
  }
  if (word.size() == 4 && word.starts_with("key") && word[3] >= 'a' && word[3] <= 'z') {
    return std::string("Key") + static_cast<char>(word[3] - 'a' + 'A');
  }
  if (word.size() == 6 && word.starts_with("digit") && word[5] >= '0' && word[5] <= '9') {
    return std::string("Digit") + word[5];
  }
  if (word.size() == 7 && word.starts_with("numpad") && word[6] >= '0' && word[6] <= '9') {
    return std::string("Numpad") + word[6];
  }
  // The short form of the numpad digits: `num7` gives `Numpad7`, as `numpad7` does above.
  if (word.size() == 4 && word.starts_with("num") && word[3] >= '0' && word[3] <= '9') {
    return std::string("Numpad") + word[3];
  }
  // At most two digits follow the f, so std::stoi cannot overflow or throw. A leading zero is
  // refused: `f5` gives `F5`, but `f05` is unknown, and so is `f25`, which is out of range.
  if (word.size() >= 2 && word.size() <= 3 && word[0] == 'f' && all_digits(word.substr(1)) &&
      word[1] != '0') {
    int n = std::stoi(word.substr(1));
    if (n >= 1 && n <= 24) return "F" + std::to_string(n);
  }
  return named_key(word);
}

}  // namespace

// The modifiers come out in a fixed order whatever order they were typed in, so equal accelerators
// give equal texts: `shift+ctrl+a` parses to one that prints as `Control+Shift+KeyA`.
std::string Accelerator::to_string() const {
  std::string out;
  if (modifiers & modifier::control) out += "Control+";
  if (modifiers & modifier::alt) out += "Alt+";
  if (modifiers & modifier::shift) out += "Shift+";
  if (modifiers & modifier::super) out += "Super+";
  out += key;
  return out;
}

// Splits the text at each plus sign and takes every part as a modifier or as the one key, in any
// order. For `Ctrl+Shift+F5` the parts start at 0, 5 and 11; the first two set modifier bits, the
// last sets the key `F5`, and with no further plus sign the loop ends. The first part that does
// not fit ends parsing with an error that quotes the whole text.
Result<Accelerator> parse_accelerator(std::string_view text) {
  const std::string quoted = "`" + std::string(text) + "`";
  // A text of nothing but spaces is refused here, so a space counts as the space key only beside
  // another part, as in `Ctrl+ `.
  if (trim(text).empty()) return fail("Shortcut " + quoted + " is empty");
  Accelerator accel;
  std::size_t start = 0;
  bool have_key = false;
  // The bound includes text.size() so that a trailing plus sign is noticed: in `Ctrl+` the next
  // part starts at 5, the size, and is found empty below.
  while (start <= text.size()) {
    std::size_t plus = text.find('+', start);
    std::string_view raw =
        text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start);
    // A part made only of spaces is the space key (" " as a key value).
    std::string_view part = raw.size() == 1 && raw[0] == ' ' ? raw : trim(raw);
    // A plus sign is always a separator, so `Ctrl++` fails here; that key has to be written
    // `Plus`.
    if (part.empty()) return fail("Shortcut " + quoted + " has an empty part");
    if (auto bit = modifier_bit(lower(part))) {
      // Naming a modifier twice, as in `Ctrl+Control+A`, is harmless since the bits are merged.
      accel.modifiers |= *bit;
    } else if (auto code = key_code(part)) {
      // A second key is refused even when it repeats the first, as in `A+A`.
      if (have_key) return fail("Shortcut " + quoted + " has more than one key");
      accel.key = *code;
      have_key = true;
    } else {
      return fail("Unknown key `" + std::string(part) + "` in shortcut " + quoted);
    }
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  // Reached with modifiers alone, as in `Ctrl+Shift`.
  if (!have_key) return fail("Shortcut " + quoted + " has no key");
  return accel;
}

}  // namespace brindlow::desktop
