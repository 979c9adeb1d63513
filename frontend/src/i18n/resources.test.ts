// @vitest-environment jsdom
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join, relative } from "node:path";
import { describe, expect, it } from "vitest";
import { uiResources } from "./resources";

type Tree = { readonly [key: string]: string | readonly string[] | Tree };

/** Every leaf of a text tree as [dotted key, value]. */
function leaves(tree: Tree, prefix = ""): [string, string | readonly string[]][] {
  return Object.entries(tree).flatMap(([key, value]) => {
    const path = prefix ? `${prefix}.${key}` : key;
    return typeof value === "string" || Array.isArray(value) ? [[path, value as string | readonly string[]]] : leaves(value as Tree, path);
  });
}

function placeholders(value: string | readonly string[]): string[] {
  const texts = typeof value === "string" ? [value] : value;
  return [...new Set(texts.flatMap((text) => [...text.matchAll(/\{\{\s*([^}\s]+)\s*\}\}/g)].map((m) => m[1]!)))].sort();
}

/**
 * Groups whose keys the code looks up by computed names (for example a
 * service error code or a tool name inside the key), so no literal names
 * them. Each entry is a key prefix such as "error.codes.".
 */
const COMPUTED_KEY_GROUPS: readonly string[] = ["error.codes."];

/**
 * Keys that the resources hold for every page to use although no page shows
 * them yet: shared words, the guest prompts and the texts of the error page.
 * Each is an exact key; the list only shrinks as pages take them up.
 */
const KEPT_UNUSED_KEYS: ReadonlySet<string> = new Set([
  "common.month",
  "common.day",
  "common.notUpdated",
  "auth.publicTitle",
  "auth.publicDescription",
  "auth.loginToView",
  "buttons.expandAll",
  "buttons.collapse",
  "user.profile",
  "user.settings",
  "user.logout",
  "error.title",
  "error.boundary.title",
  "error.boundary.description",
  "error.boundary.reasonLabel",
  "error.boundary.suggestionLabel",
  "error.boundary.retry",
  "error.boundary.goHome",
  "error.boundary.qrCodeAlt",
  "error.boundary.qrCodeHint",
  // Texts of platforms and group types this build does not meet: the
  // permission prompts of macOS and a search in a group of another type.
  "interview.detail.accessibilityPermissionRequired",
  "interview.preStartCheck.actions.authorize",
  "interview.recordMode.macosSystemAudioUnsupported",
  "knowledge.detail.empty.noSearchResults",
]);

/**
 * The names a text may carry as {{placeholder}}: the values the pages pass.
 * A name outside this list is most likely a typing error that would leave
 * the braces on the page.
 */
const PLACEHOLDER_NAMES: ReadonlySet<string> = new Set([
  ...["count", "limit", "index", "total", "error", "current", "date", "number", "message", "shortcut", "name", "interval"],
  ...["groupName", "time", "session", "platform", "username", "size", "percent", "id", "processed", "remaining", "max"],
  ...["loaded", "source", "ready", "bbox", "degree", "scale", "points", "qaCount", "documentCount", "completed", "fields"],
  ...["language", "version", "link", "totalRecords", "kind", "formats", "word"],
]);

/** The numeric codes the service sends in an error reply, grouped by range. */
const SERVICE_ERROR_CODES = [
  ...[1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008],
  ...[1101, 1102, 1103, 1104, 1105, 1106, 1107, 1108, 1109, 1110, 1111],
  ...[1201, 1202, 1204, 1205, 1206, 1207, 1208, 1210, 1211, 1212, 1213, 1214, 1215],
  ...[1301, 1302],
];

const en = new Map(leaves(uiResources.en.translation as unknown as Tree));
const zh = new Map(leaves(uiResources.zh.translation as unknown as Tree));

const srcDir = join(__dirname, "..");

function sourceFiles(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return name === "locales" || name === "test" || name === "testing" ? [] : sourceFiles(path);
    return /\.(ts|tsx)$/.test(name) && !/\.(test|type-check)\.tsx?$/.test(name) && !name.endsWith(".d.ts") ? [path] : [];
  });
}

/** Key literals in the code: `t("…")`, `i18n.t("…")`, `uiKey("…")` and `i18nKey="…"`. */
function keyLiterals(): { file: string; key: string }[] {
  const pattern = /(?:\b(?:t|uiKey)\(\s*|\bi18nKey\s*[=:]\s*\{?\s*)(["'`])([^"'`$\n]+)\1/g;
  return sourceFiles(srcDir).flatMap((path) =>
    [...readFileSync(path, "utf8").matchAll(pattern)].map((m) => ({ file: relative(srcDir, path), key: m[2]! })),
  );
}

describe("interface text resources", () => {
  it("hold exactly the same keys in English and Chinese", () => {
    expect([...zh.keys()].sort()).toEqual([...en.keys()].sort());
  });

  it("carry the same placeholders under each key in both languages", () => {
    const mismatched = [...en].filter(([key, value]) => placeholders(value).join() !== placeholders(zh.get(key) ?? "").join());
    expect(mismatched.map(([key]) => key)).toEqual([]);
  });

  it("name only the known placeholders", () => {
    const unknown = [...en].flatMap(([key, value]) => placeholders(value).filter((name) => !PLACEHOLDER_NAMES.has(name)).map((name) => `${key}: ${name}`));
    expect(unknown).toEqual([]);
  });

  it("have no empty text and no key that is both a text and a group", () => {
    for (const tree of [en, zh]) {
      expect([...tree].filter(([, value]) => (typeof value === "string" ? value.trim() === "" : value.length === 0))).toEqual([]);
    }
    const keys = [...en.keys()];
    expect(keys.filter((key) => keys.some((other) => other.startsWith(`${key}.`)))).toEqual([]);
  });

  it("hold no Chinese text in the English tree", () => {
    const han = /[\u3000-\u303f\u3400-\u9fff\uff00-\uffef]/u;
    const chinese = [...en].filter(([, value]) => (typeof value === "string" ? [value] : value).some((text) => han.test(text)));
    expect(chinese.map(([key]) => key)).toEqual([]);
  });

  it("contain every key that the code uses", () => {
    const used = keyLiterals();
    // The scan must see the code's keys at all, or this test proves nothing.
    expect(used.length).toBeGreaterThan(5);
    expect(used.filter(({ key }) => !en.has(key))).toEqual([]);
  });

  it("hold no key that the code does not use", () => {
    const used = new Set(keyLiterals().map(({ key }) => key));
    const unused = [...en.keys()].filter(
      (key) => !used.has(key) && !KEPT_UNUSED_KEYS.has(key) && !COMPUTED_KEY_GROUPS.some((group) => key.startsWith(group)),
    );
    expect(unused).toEqual([]);
    // A kept key that a page has taken up leaves the list.
    expect([...KEPT_UNUSED_KEYS].filter((key) => used.has(key) || !en.has(key))).toEqual([]);
  });

  it("hold the service's whole error catalogue, a title, a reason and a suggestion per code, and nothing else under it", () => {
    const expected = SERVICE_ERROR_CODES.flatMap((code) => ["title", "reason", "suggestion"].map((part) => `error.codes.${code}.${part}`)).sort();
    for (const tree of [en, zh]) {
      expect([...tree.keys()].filter((key) => key.startsWith("error.codes.")).sort()).toEqual(expected);
    }
  });
});
