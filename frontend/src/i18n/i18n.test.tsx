import { act, render, screen } from "@testing-library/react";
import { I18nextProvider, useTranslation } from "react-i18next";
import { afterEach, describe, expect, it, vi } from "vitest";
import { applyUiLanguage, createUiI18n, initialUiLanguage, normalizeUiLanguage, UI_LANGUAGE_STORAGE_KEY } from ".";

function browserLanguage(language: string | undefined): void {
  vi.spyOn(window.navigator, "language", "get").mockReturnValue(language as string);
}

const stored = () => window.localStorage.getItem(UI_LANGUAGE_STORAGE_KEY);

afterEach(() => vi.restoreAllMocks());

describe("normalizeUiLanguage", () => {
  const cases: [unknown, "zh" | "en"][] = [
    ["zh", "zh"],
    ["zh-CN", "zh"],
    ["ZH-CN", "zh"],
    ["zh_TW", "zh"],
    ["zh-Hant-HK", "zh"],
    ["zhx", "en"],
    ["en", "en"],
    ["en-GB", "en"],
    ["fr", "en"],
    ["", "en"],
    [undefined, "en"],
    [null, "en"],
  ];
  for (const [value, expected] of cases) {
    it(`${JSON.stringify(value)} -> ${expected}`, () => expect(normalizeUiLanguage(value)).toBe(expected));
  }
});

describe("language choice at start", () => {
  const cases: { name: string; browser?: string; storedBefore?: string; language: "zh" | "en" }[] = [
    { name: "browser zh-TW", browser: "zh-TW", language: "zh" },
    { name: "browser en-GB", browser: "en-GB", language: "en" },
    { name: "French browser", browser: "fr-FR", language: "en" },
    { name: "no browser language", browser: "", language: "en" },
    { name: "stored ZH-CN wins over an English browser", browser: "en-US", storedBefore: "ZH-CN", language: "zh" },
    { name: "stored German code", browser: "zh-CN", storedBefore: "de", language: "en" },
  ];
  for (const c of cases) {
    it(`${c.name} -> ${c.language}, stored as "${c.language}"`, () => {
      browserLanguage(c.browser);
      if (c.storedBefore) window.localStorage.setItem(UI_LANGUAGE_STORAGE_KEY, c.storedBefore);
      const i18n = createUiI18n();
      expect(i18n.language).toBe(c.language);
      expect(stored()).toBe(c.language);
      expect(document.documentElement.lang).toBe(c.language === "zh" ? "zh-CN" : "en");
      expect(i18n.t("common.save")).toBe(c.language === "zh" ? "保存" : "Save");
    });
  }

  it("starts English when storage throws, and still runs", () => {
    browserLanguage("zh-CN");
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new DOMException("denied", "SecurityError");
    });
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("denied", "SecurityError");
    });
    expect(initialUiLanguage()).toBe("en");
    const i18n = createUiI18n();
    expect(i18n.language).toBe("en");
    void i18n.changeLanguage("zh");
    expect(i18n.t("common.save")).toBe("保存");
    expect(document.documentElement.lang).toBe("zh-CN");
  });
});

describe("language changes", () => {
  it("marks the document and stores the choice on every change", async () => {
    const i18n = createUiI18n({ language: "zh" });
    await i18n.changeLanguage("en");
    expect(document.documentElement.lang).toBe("en");
    expect(stored()).toBe("en");
    await i18n.changeLanguage("zh");
    expect(document.documentElement.lang).toBe("zh-CN");
    expect(stored()).toBe("zh");
  });

  it("applyUiLanguage normalises what it stores", () => {
    applyUiLanguage("zh-TW");
    expect(stored()).toBe("zh");
    expect(document.documentElement.lang).toBe("zh-CN");
  });

  it("re-renders mounted texts", async () => {
    const i18n = createUiI18n({ language: "en" });
    function Label() {
      const { t } = useTranslation();
      return <span>{t("common.cancel")}</span>;
    }
    render(
      <I18nextProvider i18n={i18n}>
        <Label />
      </I18nextProvider>,
    );
    expect(screen.getByText("Cancel")).toBeInTheDocument();
    await act(() => i18n.changeLanguage("zh"));
    expect(screen.getByText("取消")).toBeInTheDocument();
  });
});

describe("lookup", () => {
  // Trees that differ on purpose: the shipped trees always have the same keys.
  const resources = {
    en: { translation: { only: { inEnglish: "English only" }, hint: { press: "Press {{shortcut}} to show the window ({{other}})" } } },
    zh: { translation: { hint: { press: "按 {{shortcut}} 显示窗口（{{other}}）" } } },
  };

  it("falls back to English for a key missing in Chinese, else to the key or the default", () => {
    const i18n = createUiI18n({ resources, language: "zh" });
    expect(i18n.t("only.inEnglish" as never)).toBe("English only");
    expect(i18n.t("only.nowhere" as never)).toBe("only.nowhere");
    expect(i18n.t("only.nowhere" as never, { defaultValue: "Fallback" } as never)).toBe("Fallback");
    expect(i18n.exists("only.inEnglish")).toBe(true);
    expect(i18n.exists("only.nowhere")).toBe(false);
  });

  it("inserts values as they are and keeps placeholders without a value", () => {
    const i18n = createUiI18n({ resources, language: "en" });
    expect(i18n.t("hint.press" as never, { shortcut: "Ctrl+<&>" } as never)).toBe("Press Ctrl+<&> to show the window ({{other}})");
    // An inserted value is never looked at again for placeholders or references.
    expect(i18n.t("hint.press" as never, { shortcut: "{{other}} $t(only.inEnglish)", other: "x" } as never)).toBe(
      "Press {{other}} $t(only.inEnglish) to show the window (x)",
    );
  });

  it("shows a value with markup literally on the page", () => {
    const i18n = createUiI18n({ resources, language: "zh" });
    function Hint() {
      const { t } = useTranslation();
      return <p data-testid="hint">{String(t("hint.press" as never, { shortcut: '<b>Ctrl</b>&<img src=x onerror="alert(1)">', other: "&amp;" } as never))}</p>;
    }
    render(
      <I18nextProvider i18n={i18n}>
        <Hint />
      </I18nextProvider>,
    );
    const hint = screen.getByTestId("hint");
    expect(hint.textContent).toBe('按 <b>Ctrl</b>&<img src=x onerror="alert(1)"> 显示窗口（&amp;）');
    expect(hint.querySelector("b, img")).toBeNull();
  });

  it.each([
    ["en", "share.shareText.content", { link: "https://example.test/r/abc" }, "https://example.test/r/abc"],
    ["zh", "share.shareText.content", { link: "https://example.test/r/abc" }, "https://example.test/r/abc"],
    ["en", "resume.diagnosis.history.description", { totalRecords: 7 }, "View your AI resume diagnosis records, total 7 records"],
    ["zh", "resume.diagnosis.history.description", { totalRecords: 7 }, "查看您的AI简历诊断记录，共 7 条记录"],
  ] as const)("the shipped %s text %s takes its value in place of the placeholder", (language, key, values, expected) => {
    const text = createUiI18n({ language }).t(key, values as never);
    expect(text).toContain(expected);
    expect(text).not.toContain("{{");
  });

  it.each(["en", "zh"] as const)("reads the home page's motivation lines in %s as one list of 20 texts", (language) => {
    const lines = createUiI18n({ language }).t("home.motivational.phrases" as never, { returnObjects: true } as never) as unknown;
    expect(Array.isArray(lines) && lines.length === 20 && lines.every((line) => typeof line === "string" && line.trim() !== "")).toBe(true);
  });
});

describe("the shipped texts, loaded language by language", () => {
  // A fresh copy of the module, as the page has it at start: no tree loaded yet
  // (the test set-up loads both into its own copy).
  async function freshTexts() {
    vi.resetModules();
    return import(".");
  }

  it.each([
    { start: "en", loadedAtStart: ["en"], other: "zh", save: "Save", otherSave: "保存" },
    // English is the fallback of a Chinese page, so it comes along.
    { start: "zh", loadedAtStart: ["en", "zh"], other: "en", save: "保存", otherSave: "Save" },
  ] as const)("a page starting in $start has $loadedAtStart; a switch to $other loads it and shows it", async ({ start, loadedAtStart, other, save, otherSave }) => {
    window.localStorage.setItem(UI_LANGUAGE_STORAGE_KEY, start);
    const texts = await freshTexts();
    await texts.uiTextsReady;
    const loaded = (["en", "zh"] as const).filter((language) => texts.i18n.hasResourceBundle(language, "translation"));
    expect(loaded).toEqual(loadedAtStart);
    function Label() {
      const { t } = useTranslation();
      return <span data-testid="label">{t("common.save")}</span>;
    }
    render(
      <I18nextProvider i18n={texts.i18n}>
        <Label />
      </I18nextProvider>,
    );
    expect(screen.getByTestId("label").textContent).toBe(save);
    await act(() => texts.i18n.changeLanguage(other));
    expect(texts.i18n.hasResourceBundle(other, "translation")).toBe(true);
    expect(screen.getByTestId("label").textContent).toBe(otherSave);
    expect(stored()).toBe(other);
    expect(document.documentElement.lang).toBe(other === "zh" ? "zh-CN" : "en");
  });

  it("a text instance made after a language was loaded has its texts at once", async () => {
    const texts = await freshTexts();
    await texts.loadUiTexts(["zh"]);
    const instance = texts.createUiI18n({ language: "zh" });
    expect(instance.t("common.save")).toBe("保存");
  });
});
