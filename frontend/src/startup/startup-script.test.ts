// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeHost } from "@/native/testing/fake-host";
import { readStartupScript } from "../../scripts/startup-script.mjs";
import { applyStoredTheme } from "./theme";

// The same bytes the build inlines into index.html.
const scriptSource = readStartupScript();

/** Runs the inline start-up script as the page does, in the test's DOM. */
function runStartupScript(): void {
  new Function(scriptSource)();
}

type Store = Record<string, string>;

function seed(store: Store): void {
  for (const [key, value] of Object.entries(store)) window.localStorage.setItem(key, value);
}

function snapshot(): Store {
  const out: Store = {};
  for (let i = 0; i < window.localStorage.length; i++) {
    const key = window.localStorage.key(i)!;
    out[key] = window.localStorage.getItem(key)!;
  }
  return out;
}

function breakStorage(): void {
  const fail = () => {
    throw new DOMException("storage disabled", "SecurityError");
  };
  vi.spyOn(Storage.prototype, "getItem").mockImplementation(fail);
  vi.spyOn(Storage.prototype, "setItem").mockImplementation(fail);
  vi.spyOn(Storage.prototype, "removeItem").mockImplementation(fail);
}

const root = () => document.documentElement;

afterEach(() => vi.restoreAllMocks());

describe("theme at start (inline script and applyStoredTheme follow the same rule)", () => {
  const cases: { name: string; stored: Store; storageBroken?: boolean; priorClass?: string; theme: "light" | "dark"; after: Store | null }[] = [
    { name: "nothing stored", stored: {}, theme: "light", after: { app_theme: "light" } },
    { name: "stored dark", stored: { app_theme: "dark" }, priorClass: "light", theme: "dark", after: { app_theme: "dark" } },
    { name: "stored light replaces a dark class", stored: { app_theme: "light" }, priorClass: "dark", theme: "light", after: { app_theme: "light" } },
    { name: "stored blue", stored: { app_theme: "blue" }, theme: "light", after: { app_theme: "light" } },
    { name: "stored in capitals", stored: { app_theme: "DARK" }, theme: "light", after: { app_theme: "light" } },
    { name: "storage throws", stored: {}, storageBroken: true, priorClass: "dark", theme: "light", after: null },
  ];

  const runners = [
    { runner: "inline script", run: runStartupScript },
    { runner: "applyStoredTheme", run: () => void applyStoredTheme() },
  ];

  for (const { runner, run } of runners) {
    for (const c of cases) {
      it(`${runner}: ${c.name} -> ${c.theme}`, () => {
        seed(c.stored);
        if (c.priorClass) root().classList.add(c.priorClass);
        if (c.storageBroken) breakStorage();
        run();
        expect(root().classList.contains(c.theme)).toBe(true);
        expect(root().classList.contains(c.theme === "light" ? "dark" : "light")).toBe(false);
        expect(root().style.colorScheme).toBe(c.theme);
        if (c.after) expect(snapshot()).toEqual(c.after);
        else {
          vi.restoreAllMocks();
          expect(snapshot()).toEqual(c.stored);
        }
      });
    }
  }

  it("applyStoredTheme returns the theme it applied", () => {
    seed({ app_theme: "dark" });
    expect(applyStoredTheme()).toBe("dark");
  });
});

describe("window opacity at start inside the desktop host", () => {
  const cases: { name: string; stored: Store; variable: string; after: Store }[] = [
    { name: "nothing stored", stored: {}, variable: "1", after: {} },
    { name: "stored 70", stored: { app_opacity_percent_v2: "70" }, variable: "0.7", after: { app_opacity_percent_v2: "70" } },
    { name: "stored 35 is invalid", stored: { app_opacity_percent_v2: "35" }, variable: "1", after: { app_opacity_percent_v2: "100" } },
    { name: "stored 10 is composited as 0.2", stored: { app_opacity_percent_v2: "10" }, variable: "0.2", after: { app_opacity_percent_v2: "10" } },
    { name: "stored 0 is invalid", stored: { app_opacity_percent_v2: "0" }, variable: "1", after: { app_opacity_percent_v2: "100" } },
    { name: "stored 110 is invalid", stored: { app_opacity_percent_v2: "110" }, variable: "1", after: { app_opacity_percent_v2: "100" } },
    { name: "stored text is invalid", stored: { app_opacity_percent_v2: "half" }, variable: "1", after: { app_opacity_percent_v2: "100" } },
    { name: "stored empty is invalid", stored: { app_opacity_percent_v2: "" }, variable: "1", after: { app_opacity_percent_v2: "100" } },
    {
      name: "new key wins and the legacy key is removed",
      stored: { app_opacity_percent_v2: "80", app_opacity: "3" },
      variable: "0.8",
      after: { app_opacity_percent_v2: "80" },
    },
    { name: "legacy 73", stored: { app_opacity: "73" }, variable: "0.7", after: { app_opacity_percent_v2: "70" } },
    { name: "legacy 75 (halfway goes down)", stored: { app_opacity: "75" }, variable: "0.7", after: { app_opacity_percent_v2: "70" } },
    { name: "legacy 65 (halfway goes down)", stored: { app_opacity: "65" }, variable: "0.6", after: { app_opacity_percent_v2: "60" } },
    { name: "legacy 76", stored: { app_opacity: "76" }, variable: "0.8", after: { app_opacity_percent_v2: "80" } },
    { name: "legacy 20 clamps to 60", stored: { app_opacity: "20" }, variable: "0.6", after: { app_opacity_percent_v2: "60" } },
    { name: "legacy 150 clamps to 100", stored: { app_opacity: "150" }, variable: "1", after: { app_opacity_percent_v2: "100" } },
    { name: "legacy level 3", stored: { app_opacity: "3" }, variable: "0.8", after: { app_opacity_percent_v2: "80" } },
    { name: "legacy level 0 clamps to 1", stored: { app_opacity: "0" }, variable: "0.6", after: { app_opacity_percent_v2: "60" } },
    { name: "legacy level 1", stored: { app_opacity: "1" }, variable: "0.6", after: { app_opacity_percent_v2: "60" } },
    { name: "legacy level 5", stored: { app_opacity: "5" }, variable: "1", after: { app_opacity_percent_v2: "100" } },
    { name: "legacy level 2.6 rounds to 3", stored: { app_opacity: "2.6" }, variable: "0.8", after: { app_opacity_percent_v2: "80" } },
    { name: "legacy text", stored: { app_opacity: "abc" }, variable: "1", after: { app_opacity_percent_v2: "100" } },
    { name: "legacy Infinity is not finite", stored: { app_opacity: "Infinity" }, variable: "1", after: { app_opacity_percent_v2: "100" } },
    { name: "legacy blank leaves both keys", stored: { app_opacity: "  " }, variable: "1", after: { app_opacity: "  " } },
  ];

  for (const c of cases) {
    it(`${c.name} -> --app-window-opacity ${c.variable}`, () => {
      installFakeHost();
      seed({ app_theme: "light", ...c.stored });
      runStartupScript();
      expect(root().style.getPropertyValue("--app-window-opacity")).toBe(c.variable);
      expect(snapshot()).toEqual({ app_theme: "light", ...c.after });
    });
  }

  it("storage that throws leaves the window opaque", () => {
    installFakeHost();
    breakStorage();
    runStartupScript();
    expect(root().style.getPropertyValue("--app-window-opacity")).toBe("1");
    expect(root().classList.contains("light")).toBe(true);
  });
});

describe("window opacity in a browser", () => {
  it("neither reads nor writes the opacity keys and sets no variable", () => {
    seed({ app_theme: "dark", app_opacity_percent_v2: "35", app_opacity: "73" });
    const getItem = vi.spyOn(Storage.prototype, "getItem");
    runStartupScript();
    expect(getItem.mock.calls.map(([key]) => key)).toEqual(["app_theme"]);
    expect(root().style.getPropertyValue("--app-window-opacity")).toBe("");
    expect(snapshot()).toEqual({ app_theme: "dark", app_opacity_percent_v2: "35", app_opacity: "73" });
  });
});
