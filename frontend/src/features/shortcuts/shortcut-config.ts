/**
 * The eighteen shortcut actions, their default combinations and the user's
 * own combinations ("shortcutConfig" in local storage, JSON with every
 * action and "__version" 2). Stored values are normalised when read; an
 * unversioned config of an older build loses the defaults that build had
 * and this one changed (`legacyShortcutDefaults`).
 */
import { uiKey, type UiTextKey } from "@/i18n";
import { isRecord } from "@/lib/is-record";
import { localStorageOrNull } from "@/lib/local-storage";
import { detectPlatform, formatAccelerator, normalizeAccelerator, type ShortcutPlatform } from "./accelerators";

export type ShortcutScope = "global" | "interview";

export type ShortcutAction =
  | "alwaysOnTop"
  | "clickThrough"
  | "moveUp"
  | "moveDown"
  | "moveLeft"
  | "moveRight"
  | "increaseOpacity"
  | "decreaseOpacity"
  | "toggleMainWindow"
  | "hideTaskbar"
  | "screenshot"
  | "autoScreenshot"
  | "multiImage"
  | "pauseResume"
  | "deepThinkToggle"
  | "ttsToggle"
  | "scrollUp"
  | "scrollDown";

export interface ShortcutDefinition {
  action: ShortcutAction;
  defaultValue: string;
  /** The default on macOS where it differs. */
  macDefaultValue?: string;
  labelKey: UiTextKey;
  scope: ShortcutScope;
  /** Only the desktop client can register it. */
  desktopClientOnly?: boolean;
  /** The platforms that offer it; absent: every platform. */
  platforms?: readonly ShortcutPlatform[];
  /** False makes the settings list show it without an editor. */
  editable?: boolean;
}

export type ShortcutConfig = Record<ShortcutAction, string>;

export const shortcutConfigStorageKey = "shortcutConfig";
export const shortcutConfigVersion = 2;
export const shortcutConfigChangedEvent = "shortcut-config-changed";

const desktopOnly = { desktopClientOnly: true, platforms: ["macos", "windows"] } as const;

/** The definitions in display order. */
export const shortcutDefinitions: readonly ShortcutDefinition[] = [
  { action: "alwaysOnTop", defaultValue: "Control+Alt+1", labelKey: uiKey("window.alwaysOnTop"), scope: "global", ...desktopOnly },
  { action: "clickThrough", defaultValue: "Control+Alt+2", labelKey: uiKey("window.clickThrough"), scope: "global", ...desktopOnly },
  { action: "moveUp", defaultValue: "Control+3", macDefaultValue: "Control+Alt+ArrowUp", labelKey: uiKey("window.moveUp"), scope: "global", ...desktopOnly },
  { action: "moveDown", defaultValue: "Control+4", macDefaultValue: "Control+Alt+ArrowDown", labelKey: uiKey("window.moveDown"), scope: "global", ...desktopOnly },
  { action: "moveLeft", defaultValue: "Control+5", macDefaultValue: "Control+Alt+ArrowLeft", labelKey: uiKey("window.moveLeft"), scope: "global", ...desktopOnly },
  { action: "moveRight", defaultValue: "Control+6", macDefaultValue: "Control+Alt+ArrowRight", labelKey: uiKey("window.moveRight"), scope: "global", ...desktopOnly },
  { action: "increaseOpacity", defaultValue: "Control+7", labelKey: uiKey("shortcuts.increaseOpacity"), scope: "global", ...desktopOnly },
  { action: "decreaseOpacity", defaultValue: "Control+8", labelKey: uiKey("shortcuts.decreaseOpacity"), scope: "global", ...desktopOnly },
  { action: "toggleMainWindow", defaultValue: "Control+Alt+W", labelKey: uiKey("window.toggleMainWindow"), scope: "global", ...desktopOnly },
  { action: "hideTaskbar", defaultValue: "Control+Alt+H", labelKey: uiKey("window.hideTaskbar"), scope: "global", ...desktopOnly },
  { action: "screenshot", defaultValue: "Control+Q", labelKey: uiKey("shortcuts.screenshot"), scope: "interview", ...desktopOnly },
  { action: "autoScreenshot", defaultValue: "Control+Alt+A", labelKey: uiKey("shortcuts.autoScreenshot"), scope: "interview", ...desktopOnly },
  { action: "multiImage", defaultValue: "Control+B", labelKey: uiKey("shortcuts.multiImage"), scope: "interview", ...desktopOnly },
  { action: "pauseResume", defaultValue: "Control+0", labelKey: uiKey("shortcuts.pauseResume"), scope: "interview" },
  { action: "deepThinkToggle", defaultValue: "Alt+7", labelKey: uiKey("shortcuts.deepThinkToggle"), scope: "interview" },
  { action: "ttsToggle", defaultValue: "Alt+8", labelKey: uiKey("shortcuts.ttsToggle"), scope: "interview", ...desktopOnly },
  { action: "scrollUp", defaultValue: "Control+K", labelKey: uiKey("shortcuts.pageScrollUp"), scope: "interview", ...desktopOnly },
  { action: "scrollDown", defaultValue: "Control+J", labelKey: uiKey("shortcuts.pageScrollDown"), scope: "interview", ...desktopOnly },
];

const definitionOf = new Map(shortcutDefinitions.map((d) => [d.action, d]));

export function shortcutDefinition(action: ShortcutAction): ShortcutDefinition {
  return definitionOf.get(action)!;
}

/** Defaults of older builds that this one replaced; an unversioned config holding one is migrated. */
export const legacyShortcutDefaults: Readonly<Partial<Record<ShortcutAction, readonly string[]>>> = {
  autoScreenshot: ["Control+Shift+A"],
};

/** The order of the duplicate checks: display order, but `hideTaskbar` before `toggleMainWindow`. */
export const shortcutActionOrder: readonly ShortcutAction[] = (() => {
  const order = shortcutDefinitions.map((d) => d.action);
  const toggle = order.indexOf("toggleMainWindow");
  const hide = order.indexOf("hideTaskbar");
  [order[toggle], order[hide]] = [order[hide]!, order[toggle]!];
  return order;
})();

function defaultFor(definition: ShortcutDefinition, platform: ShortcutPlatform): string {
  return platform === "macos" && definition.macDefaultValue ? definition.macDefaultValue : definition.defaultValue;
}

export function getDefaultShortcutConfig(platform: ShortcutPlatform): ShortcutConfig {
  return Object.fromEntries(shortcutDefinitions.map((d) => [d.action, defaultFor(d, platform)])) as ShortcutConfig;
}

function storedText(stored: Record<string, unknown>, action: ShortcutAction): string | null {
  const value = stored[action];
  return typeof value === "string" && value.trim() !== "" ? value : null;
}

function isLegacyDefault(action: ShortcutAction, normal: string): boolean {
  return (legacyShortcutDefaults[action] ?? []).some((legacy) => normalizeAccelerator(legacy) === normal);
}

export interface ResolveShortcutOptions {
  /** Drop the outdated defaults of an unversioned config (see `shouldMigrateLegacyDefaults`). */
  migrateLegacyDefaults?: boolean;
}

/** The defaults with every non-blank stored value (normalised) in place of its default. */
export function resolveShortcutConfig(stored: unknown, platform: ShortcutPlatform, options: ResolveShortcutOptions = {}): ShortcutConfig {
  const config = getDefaultShortcutConfig(platform);
  if (!isRecord(stored)) return config;
  for (const definition of shortcutDefinitions) {
    const text = storedText(stored, definition.action);
    if (text === null) continue;
    const normal = normalizeAccelerator(text);
    if (options.migrateLegacyDefaults) {
      if (isLegacyDefault(definition.action, normal)) continue;
      if (platform === "macos" && definition.macDefaultValue && normal === normalizeAccelerator(definition.defaultValue)) {
        config[definition.action] = definition.macDefaultValue;
        continue;
      }
    }
    config[definition.action] = normal;
  }
  return config;
}

/**
 * Whether a stored config is an older build's that still holds one of its
 * outdated defaults: unversioned, with at least one legacy default, and
 * otherwise only defaults (of this platform or the general ones). A config
 * with any value the user chose is kept as it is.
 */
export function shouldMigrateLegacyDefaults(stored: unknown, platform: ShortcutPlatform): boolean {
  if (!isRecord(stored) || typeof stored.__version === "number") return false;
  let legacySeen = false;
  for (const definition of shortcutDefinitions) {
    const text = storedText(stored, definition.action);
    if (text === null) continue;
    const normal = normalizeAccelerator(text);
    if (isLegacyDefault(definition.action, normal)) {
      legacySeen = true;
      continue;
    }
    const defaults = [defaultFor(definition, platform), definition.defaultValue].map(normalizeAccelerator);
    if (!defaults.includes(normal)) return false;
  }
  return legacySeen;
}

type ConfigStorage = Pick<Storage, "getItem">;

/** The stored config (migrated where it must be), or the defaults; never writes. */
export function loadShortcutConfig(platform: ShortcutPlatform = detectPlatform(), storage: ConfigStorage | null = localStorageOrNull()): ShortcutConfig {
  if (!storage) return getDefaultShortcutConfig(platform);
  try {
    const raw = storage.getItem(shortcutConfigStorageKey);
    if (raw === null) return getDefaultShortcutConfig(platform);
    const stored: unknown = JSON.parse(raw);
    return resolveShortcutConfig(stored, platform, { migrateLegacyDefaults: shouldMigrateLegacyDefaults(stored, platform) });
  } catch {
    return getDefaultShortcutConfig(platform);
  }
}

/** Stores the config with every action and its version; storage failures are ignored. */
export function saveShortcutConfig(config: unknown, platform: ShortcutPlatform = detectPlatform(), storage: Pick<Storage, "setItem"> | null = localStorageOrNull()): ShortcutConfig {
  const resolved = resolveShortcutConfig(config, platform);
  try {
    storage?.setItem(shortcutConfigStorageKey, JSON.stringify({ ...resolved, __version: shortcutConfigVersion }));
  } catch {
    // The change holds for this page; it is only not remembered.
  }
  return resolved;
}

/** The config's combination of the action, or the platform's default. */
export function shortcutFor(config: Partial<ShortcutConfig> | null | undefined, action: ShortcutAction, platform: ShortcutPlatform): string {
  const value = config?.[action];
  return typeof value === "string" && value.trim() !== "" ? normalizeAccelerator(value) : defaultFor(shortcutDefinition(action), platform);
}

/** The stored combination of the action as the user sees it (hints on the pages). */
export function shortcutLabelFor(action: ShortcutAction, platform: ShortcutPlatform = detectPlatform(), storage?: ConfigStorage | null): string {
  return formatAccelerator(shortcutFor(loadShortcutConfig(platform, storage), action, platform), platform);
}

export type ShortcutConfigChangedDetail =
  | { key: ShortcutAction; value: string; oldValue: string; config: ShortcutConfig }
  | { config: ShortcutConfig; reset: true };

/** Tells the layout, the session page and the settings that the combinations changed. */
export function emitShortcutConfigChanged(detail: ShortcutConfigChangedDetail): void {
  if (typeof window === "undefined") return;
  window.dispatchEvent(new CustomEvent(shortcutConfigChangedEvent, { detail }));
}

/** The config an event carries, or null (a listener then loads the stored one). */
export function configOfEvent(event: Event): ShortcutConfig | null {
  const config = (event as CustomEvent<{ config?: unknown } | null>).detail?.config;
  return isRecord(config) ? (config as ShortcutConfig) : null;
}

/**
 * The actions whose (non-empty) combination an earlier action in `actions`
 * already has, together with that earlier action.
 */
export function findDuplicateShortcuts(config: unknown, platform: ShortcutPlatform, actions: readonly ShortcutAction[] = shortcutActionOrder): Set<ShortcutAction> {
  const resolved = resolveShortcutConfig(config, platform);
  const first = new Map<string, ShortcutAction>();
  const duplicates = new Set<ShortcutAction>();
  for (const action of actions) {
    const combination = normalizeAccelerator(resolved[action]);
    if (combination === "") continue;
    const earlier = first.get(combination);
    if (earlier === undefined) {
      first.set(combination, action);
    } else {
      duplicates.add(earlier);
      duplicates.add(action);
    }
  }
  return duplicates;
}

/**
 * The duplicates a scope's registration must leave out: those among the given
 * actions other than `toggleMainWindow`, and `toggleMainWindow` itself when
 * any of the eighteen actions (of either scope) shares its combination, so
 * the hot key that brings the window back is never ambiguous.
 */
export function findScopeDuplicates(resolved: ShortcutConfig, platform: ShortcutPlatform, actions: readonly ShortcutAction[]): Set<ShortcutAction> {
  const duplicates = findDuplicateShortcuts(
    resolved,
    platform,
    actions.filter((action) => action !== "toggleMainWindow"),
  );
  if (actions.includes("toggleMainWindow")) {
    const recovery = normalizeAccelerator(resolved.toggleMainWindow);
    const collides = recovery !== "" && shortcutDefinitions.some((d) => d.action !== "toggleMainWindow" && normalizeAccelerator(resolved[d.action]) === recovery);
    if (collides) duplicates.add("toggleMainWindow");
  }
  return duplicates;
}

/**
 * Whether this page can offer the action: a desktop-client action needs the
 * desktop host, and a platform list must name the platform. The Linux
 * desktop host stands in for the Windows one and is offered what Windows is.
 */
export function isShortcutSupported(definition: ShortcutDefinition, isDesktop: boolean, platform: ShortcutPlatform): boolean {
  if (definition.desktopClientOnly && !isDesktop) return false;
  if (!definition.platforms) return true;
  if (definition.platforms.includes(platform)) return true;
  return isDesktop && platform === "linux" && definition.platforms.includes("windows");
}
