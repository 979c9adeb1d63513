/**
 * Key-combination texts ("accelerators"): parts joined by "+", the
 * modifiers first in a fixed order, then one key ("Control+Alt+W"). The same
 * rules normalise what the user stored, what a key press gives and what the
 * host's hot-key service is asked to register, so two spellings of one
 * combination always compare equal.
 */

export type ShortcutPlatform = "macos" | "windows" | "linux" | "unknown";

/** The modifiers in the order a combination lists them. */
export const modifierOrder = ["CommandOrControl", "Control", "Command", "Meta", "Alt", "Shift"] as const;
export type ShortcutModifier = (typeof modifierOrder)[number];

const modifierAliases: Readonly<Record<string, ShortcutModifier>> = {
  ctrl: "Control",
  control: "Control",
  alt: "Alt",
  option: "Alt",
  shift: "Shift",
  meta: "Meta",
  super: "Meta",
  win: "Meta",
  cmd: "Command",
  command: "Command",
  cmdorctrl: "CommandOrControl",
  cmdorcontrol: "CommandOrControl",
  commandorctrl: "CommandOrControl",
  commandorcontrol: "CommandOrControl",
};

const keyAliases: Readonly<Record<string, string>> = {
  // "space" and "plus" are the names the normal form itself uses.
  space: "Space",
  spacebar: "Space",
  plus: "Plus",
  " ": "Space",
  esc: "Escape",
  escape: "Escape",
  return: "Enter",
  enter: "Enter",
  del: "Delete",
  delete: "Delete",
  backspace: "Backspace",
  tab: "Tab",
  arrowup: "ArrowUp",
  up: "ArrowUp",
  arrowdown: "ArrowDown",
  down: "ArrowDown",
  arrowleft: "ArrowLeft",
  left: "ArrowLeft",
  arrowright: "ArrowRight",
  right: "ArrowRight",
};

/** How macOS shows a part; every other platform shows the normal form. */
const macDisplay: Readonly<Record<string, string>> = {
  CommandOrControl: "Command",
  Command: "Command",
  Meta: "Command",
  Alt: "Option",
  ArrowUp: "↑",
  ArrowDown: "↓",
  ArrowLeft: "←",
  ArrowRight: "→",
};

const functionKey = /^f([1-9]|1[0-9]|2[0-4])$/i;

function isModifier(part: string): part is ShortcutModifier {
  return (modifierOrder as readonly string[]).includes(part);
}

/** The platform of the page: macOS, Windows, Linux, or "unknown" (also without a browser). */
export function detectPlatform(): ShortcutPlatform {
  if (typeof navigator === "undefined") return "unknown";
  const read = (property: "platform" | "userAgent") => {
    try {
      return String(navigator[property] ?? "").toLowerCase();
    } catch {
      return ""; // a navigator that refuses the question
    }
  };
  const platform = read("platform");
  const agent = read("userAgent");
  if (platform.includes("mac") || agent.includes("mac os")) return "macos";
  if (platform.includes("win") || agent.includes("windows")) return "windows";
  if (platform.includes("linux")) return "linux";
  return "unknown";
}

/**
 * The normal form of a combination text: known modifier and key spellings
 * replaced, repeated modifiers dropped, modifiers in `modifierOrder`, then the
 * keys in their order; "" when nothing is left.
 */
export function normalizeAccelerator(text: string): string {
  const modifiers = new Set<ShortcutModifier>();
  const keys: string[] = [];
  for (const raw of String(text ?? "").split("+")) {
    const part = raw.trim();
    if (part === "") continue;
    const word = part.toLowerCase().replace(/\s+/g, "");
    const modifier = modifierAliases[word];
    if (modifier) {
      modifiers.add(modifier);
      continue;
    }
    const alias = keyAliases[word];
    if (alias) keys.push(alias);
    else if (functionKey.test(part) || part.length === 1) keys.push(part.toUpperCase());
    else keys.push(part);
  }
  return [...modifierOrder.filter((m) => modifiers.has(m)), ...keys].join("+");
}

/** The text shown to the user: the normal form, with macOS's own names on macOS. */
export function formatAccelerator(text: string, platform: ShortcutPlatform): string {
  const normal = normalizeAccelerator(text);
  if (platform !== "macos" || normal === "") return normal;
  return normal
    .split("+")
    .map((part) => macDisplay[part] ?? part)
    .join("+");
}

/** Exactly one key, and at least one modifier unless that key is F1 to F24. */
export function isValidAccelerator(text: string): boolean {
  const normal = normalizeAccelerator(text);
  if (normal === "") return false;
  const parts = normal.split("+");
  const keys = parts.filter((part) => !isModifier(part));
  if (keys.length !== 1) return false;
  return parts.length > 1 || functionKey.test(keys[0]!);
}

/** What a key press carries (a DOM KeyboardEvent fits). */
export interface AcceleratorKeyEvent {
  key: string;
  code?: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

/**
 * The key of a press: Shift and Alt change the character a letter or digit
 * key types ("!" for Shift+1, and on macOS "¡" for Option+1); the key's own
 * letter or digit is what a combination names, and what the hot-key
 * service can grab, so such a character is read from the physical key.
 */
function keyOf(event: AcceleratorKeyEvent): string {
  const { key } = event;
  const alias = keyAliases[key.toLowerCase()];
  if (alias) return alias;
  if (key === "+") return "Plus";
  if (key.length === 1) {
    const physical = /^(?:Key([A-Z])|Digit([0-9]))$/.exec(event.code ?? "");
    if ((event.shiftKey || event.altKey) && physical) return physical[1] ?? physical[2]!;
    return key.toUpperCase();
  }
  return key;
}

/** The combination of a key press, normalised; "" for a press of a modifier alone. */
export function acceleratorFromKeyEvent(event: AcceleratorKeyEvent, platform: ShortcutPlatform): string {
  if (["Control", "Shift", "Alt", "Meta"].includes(event.key)) return "";
  const parts: string[] = [];
  if (event.ctrlKey) parts.push("Control");
  if (event.metaKey) parts.push(platform === "macos" ? "Command" : "Meta");
  if (event.altKey) parts.push("Alt");
  if (event.shiftKey) parts.push("Shift");
  parts.push(keyOf(event));
  return normalizeAccelerator(parts.join("+"));
}

/** Whether a key press is the given combination. */
export function matchesAccelerator(event: AcceleratorKeyEvent, text: string, platform: ShortcutPlatform): boolean {
  const pressed = acceleratorFromKeyEvent(event, platform);
  return pressed !== "" && pressed === normalizeAccelerator(text);
}
