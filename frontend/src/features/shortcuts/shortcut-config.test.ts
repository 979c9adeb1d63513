// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { acceleratorFromKeyEvent, formatAccelerator, isValidAccelerator, matchesAccelerator, normalizeAccelerator, type AcceleratorKeyEvent } from "./accelerators";
import {
  findDuplicateShortcuts,
  findScopeDuplicates,
  getDefaultShortcutConfig,
  isShortcutSupported,
  loadShortcutConfig,
  resolveShortcutConfig,
  saveShortcutConfig,
  shortcutActionOrder,
  shortcutDefinition,
  shortcutDefinitions,
  shouldMigrateLegacyDefaults,
} from "./shortcut-config";

function memoryStorage(initial: Record<string, string> = {}) {
  const values = new Map(Object.entries(initial));
  return {
    values,
    getItem: (key: string) => values.get(key) ?? null,
    setItem: (key: string, value: string) => void values.set(key, value),
  };
}

const press = (key: string, modifiers: Partial<AcceleratorKeyEvent> = {}): AcceleratorKeyEvent => ({
  key,
  ctrlKey: false,
  metaKey: false,
  altKey: false,
  shiftKey: false,
  ...modifiers,
});

describe("normalizeAccelerator", () => {
  it.each([
    ["ctrl + alt + w", "Control+Alt+W"],
    ["shift+ctrl+k", "Control+Shift+K"],
    ["Alt+Control+Alt+1", "Control+Alt+1"],
    ["option+cmd+space", "Command+Alt+Space"],
    ["win+esc", "Meta+Escape"],
    ["super+Return", "Meta+Enter"],
    ["CmdOrCtrl+del", "CommandOrControl+Delete"],
    ["control+up", "Control+ArrowUp"],
    ["ctrl+left+right", "Control+ArrowLeft+ArrowRight"],
    ["f5", "F5"],
    ["Control+f24", "Control+F24"],
    ["Control+PageDown", "Control+PageDown"],
    ["Control + Spacebar", "Control+Space"],
    ["  +  + ", ""],
    ["", ""],
  ])("%j → %j", (text, normal) => {
    expect(normalizeAccelerator(text)).toBe(normal);
  });
});

describe("isValidAccelerator", () => {
  it.each([
    ["Control+Alt+W", true],
    ["F5", true],
    ["f12", true],
    ["Alt+7", true],
    ["W", false],
    ["Control+Alt", false],
    ["Control+A+B", false],
    ["F25", false],
    ["", false],
  ])("%j is %s", (text, valid) => {
    expect(isValidAccelerator(text)).toBe(valid);
  });
});

describe("formatAccelerator", () => {
  it("shows macOS names on macOS and the normal form elsewhere", () => {
    expect(formatAccelerator("cmdorctrl+alt+up", "macos")).toBe("Command+Option+↑");
    expect(formatAccelerator("meta+shift+left", "macos")).toBe("Command+Shift+←");
    expect(formatAccelerator("ctrl+alt+up", "linux")).toBe("Control+Alt+ArrowUp");
  });
});

describe("acceleratorFromKeyEvent", () => {
  it.each([
    [press("w", { ctrlKey: true, altKey: true }), "linux", "Control+Alt+W"],
    [press("Control", { ctrlKey: true }), "linux", ""],
    [press("Alt", { altKey: true }), "linux", ""],
    [press("k", { metaKey: true }), "macos", "Command+K"],
    [press("k", { metaKey: true }), "windows", "Meta+K"],
    [press("+", { ctrlKey: true }), "linux", "Control+Plus"],
    [press(" ", { ctrlKey: true }), "linux", "Control+Space"],
    [press("F5"), "linux", "F5"],
    [press("PageDown", { ctrlKey: true }), "linux", "Control+PageDown"],
    [press("ArrowUp", { ctrlKey: true, altKey: true }), "macos", "Control+Alt+ArrowUp"],
    // Shift and Option change what a letter or digit key types; the key is named by the key itself.
    [press("!", { ctrlKey: true, shiftKey: true, code: "Digit1" }), "linux", "Control+Shift+1"],
    [press("¶", { altKey: true, code: "Digit7" }), "macos", "Alt+7"],
    [press("?", { ctrlKey: true, shiftKey: true, code: "Slash" }), "linux", "Control+Shift+?"],
  ] as const)("%j on %s → %j", (event, platform, combination) => {
    expect(acceleratorFromKeyEvent(event, platform)).toBe(combination);
  });

  it("matches a press against a stored spelling of the same combination", () => {
    expect(matchesAccelerator(press("0", { ctrlKey: true }), "ctrl + 0", "linux")).toBe(true);
    expect(matchesAccelerator(press("7", { altKey: true, code: "Digit7" }), "Alt+7", "linux")).toBe(true);
    expect(matchesAccelerator(press("7", { altKey: true, ctrlKey: true }), "Alt+7", "linux")).toBe(false);
    expect(matchesAccelerator(press("Control", { ctrlKey: true }), "", "linux")).toBe(false);
  });
});

describe("the definitions", () => {
  it("are the eighteen actions, valid by default on every platform, with no default twice", () => {
    expect(shortcutDefinitions).toHaveLength(18);
    for (const platform of ["windows", "macos", "linux"] as const) {
      const defaults = getDefaultShortcutConfig(platform);
      expect(Object.values(defaults).every(isValidAccelerator)).toBe(true);
      expect(findDuplicateShortcuts(defaults, platform).size).toBe(0);
    }
    expect(getDefaultShortcutConfig("macos").moveUp).toBe("Control+Alt+ArrowUp");
    expect(getDefaultShortcutConfig("linux").moveUp).toBe("Control+3");
  });

  it("check duplicates with hideTaskbar before toggleMainWindow", () => {
    expect(shortcutActionOrder.slice(7, 11)).toEqual(["decreaseOpacity", "hideTaskbar", "toggleMainWindow", "screenshot"]);
  });

  it.each([
    ["moveUp", true, "linux", true],
    ["moveUp", true, "windows", true],
    ["moveUp", true, "macos", true],
    ["moveUp", false, "linux", false],
    ["moveUp", false, "windows", false],
    ["moveUp", true, "unknown", false],
    ["pauseResume", false, "linux", true],
    ["deepThinkToggle", false, "unknown", true],
    ["ttsToggle", true, "linux", true],
  ] as const)("%s in the desktop client %s on %s: supported %s", (action, desktop, platform, supported) => {
    expect(isShortcutSupported(shortcutDefinition(action), desktop, platform)).toBe(supported);
  });
});

describe("resolving, loading and saving the stored config", () => {
  it("keeps non-blank stored values normalised and the defaults for the rest", () => {
    const config = resolveShortcutConfig({ moveUp: " ctrl + alt + up ", screenshot: "   ", clickThrough: 5, extra: "x" }, "linux");
    expect(config.moveUp).toBe("Control+Alt+ArrowUp");
    expect(config.screenshot).toBe("Control+Q");
    expect(config.clickThrough).toBe("Control+Alt+2");
    expect(Object.keys(config)).toHaveLength(18);
  });

  it.each([
    ["missing", null],
    ["not JSON", "{oops"],
    ["an array", "[1, 2]"],
    ["a number", "7"],
  ])("a %s config loads as the defaults", (_, raw) => {
    const storage = memoryStorage(raw === null ? {} : { shortcutConfig: raw });
    expect(loadShortcutConfig("linux", storage)).toEqual(getDefaultShortcutConfig("linux"));
  });

  it("migrates an unversioned config whose only own value is an outdated default, and keeps it once saved", () => {
    const stored = { ...getDefaultShortcutConfig("windows"), autoScreenshot: "Control+Shift+A" };
    const storage = memoryStorage({ shortcutConfig: JSON.stringify(stored) });
    expect(shouldMigrateLegacyDefaults(stored, "windows")).toBe(true);
    const loaded = loadShortcutConfig("windows", storage);
    expect(loaded.autoScreenshot).toBe("Control+Alt+A");
    expect(storage.values.get("shortcutConfig")).toBe(JSON.stringify(stored));

    saveShortcutConfig({ ...loaded, autoScreenshot: "Control+Shift+A" }, "windows", storage);
    const saved = JSON.parse(storage.values.get("shortcutConfig")!);
    expect(saved.__version).toBe(2);
    expect(Object.keys(saved)).toHaveLength(19);
    expect(loadShortcutConfig("windows", storage).autoScreenshot).toBe("Control+Shift+A");
  });

  it.each([
    ["a value the user chose", { autoScreenshot: "Control+Shift+A", screenshot: "Control+Alt+S" }, false],
    ["a versioned config", { autoScreenshot: "Control+Shift+A", __version: 2 }, false],
    ["only defaults", { autoScreenshot: "Control+Alt+A" }, false],
    ["the outdated default with other defaults", { autoScreenshot: "ctrl+shift+a", moveUp: "Control+3" }, true],
  ])("%s: migrate %s", (_, stored, migrate) => {
    expect(shouldMigrateLegacyDefaults(stored, "windows")).toBe(migrate);
  });

  it("on macOS migrates the general move defaults to the macOS ones", () => {
    const stored = { autoScreenshot: "Control+Shift+A", moveUp: "Control+3" };
    const config = loadShortcutConfig("macos", memoryStorage({ shortcutConfig: JSON.stringify(stored) }));
    expect(config.moveUp).toBe("Control+Alt+ArrowUp");
    expect(config.autoScreenshot).toBe("Control+Alt+A");
  });
});

describe("duplicates", () => {
  it("marks both actions of a combination, whatever their spelling", () => {
    const config = { ...getDefaultShortcutConfig("linux"), moveUp: "ctrl+q", multiImage: "Control+Alt+1" };
    expect([...findDuplicateShortcuts(config, "linux")].sort()).toEqual(["alwaysOnTop", "moveUp", "multiImage", "screenshot"]);
  });

  it("leaves a scope's other actions registrable when one collides with toggleMainWindow", () => {
    const resolved = { ...getDefaultShortcutConfig("linux"), moveUp: "Control+Alt+W" };
    const global = shortcutDefinitions.filter((d) => d.scope === "global").map((d) => d.action);
    expect([...findScopeDuplicates(resolved, "linux", global)]).toEqual(["toggleMainWindow"]);
    expect([...findDuplicateShortcuts(resolved, "linux")].sort()).toEqual(["moveUp", "toggleMainWindow"]);

    // An interview action on the recovery combination makes it ambiguous too.
    const across = { ...getDefaultShortcutConfig("linux"), screenshot: "Control+Alt+W" };
    expect([...findScopeDuplicates(across, "linux", global)]).toEqual(["toggleMainWindow"]);
    expect([...findScopeDuplicates(across, "linux", ["screenshot", "multiImage"])]).toEqual([]);
  });
});
