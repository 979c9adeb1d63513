import { act, fireEvent, render, screen } from "@testing-library/react";
import i18next from "i18next";
import { I18nextProvider } from "react-i18next";
import { describe, expect, it } from "vitest";
import { createUiI18n, UI_LANGUAGE_STORAGE_KEY } from "@/i18n";
import { LanguageSwitcher } from "./language-switcher";

function renderSwitcher(language: "zh" | "en", props: Parameters<typeof LanguageSwitcher>[0] = {}) {
  const i18n = createUiI18n({ language });
  render(
    <I18nextProvider i18n={i18n}>
      <LanguageSwitcher {...props} />
    </I18nextProvider>,
  );
  return i18n;
}

describe("LanguageSwitcher", () => {
  it("inline: two buttons, Chinese first, the current one filled and checked", async () => {
    const i18n = renderSwitcher("en", { inline: true });
    const [zh, en] = screen.getAllByRole("button");
    expect(zh).toHaveTextContent("🇨🇳中文");
    expect(en).toHaveTextContent("🇺🇸English");
    expect(en).toHaveAttribute("aria-pressed", "true");
    expect(en!.querySelector("svg")).not.toBeNull();
    expect(zh).toHaveAttribute("aria-pressed", "false");
    expect(screen.getByRole("group", { name: "Language" })).toBeInTheDocument();

    await act(async () => fireEvent.click(zh!));
    expect(i18n.language).toBe("zh");
    expect(window.localStorage.getItem(UI_LANGUAGE_STORAGE_KEY)).toBe("zh");
    expect(document.documentElement.lang).toBe("zh-CN");
    expect(screen.getByRole("group", { name: "语言" })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: /中文/ })).toHaveAttribute("aria-pressed", "true");
  });

  it("floating: shows the current flag and code, opens a list and closes on a choice", async () => {
    const i18n = renderSwitcher("zh");
    const trigger = screen.getByRole("button", { name: "语言" });
    expect(trigger).toHaveTextContent("🇨🇳ZH");
    await act(async () => fireEvent.click(trigger));
    const english = await screen.findByRole("button", { name: /English/ });
    expect(screen.getByRole("button", { name: /中文/ })).toHaveAttribute("aria-pressed", "true");
    await act(async () => fireEvent.click(english));
    expect(i18n.language).toBe("en");
    expect(screen.queryByRole("button", { name: /中文/ })).toBeNull();
    expect(screen.getByRole("button", { name: "Language" })).toHaveTextContent("🇺🇸EN");
  });

  it("shows Chinese as current when the language matches neither option", async () => {
    // The application's instance only ever holds "zh" or "en"; a bare one can hold anything.
    const i18n = i18next.createInstance();
    await i18n.init({ lng: "fr", resources: {} });
    render(
      <I18nextProvider i18n={i18n}>
        <LanguageSwitcher inline />
      </I18nextProvider>,
    );
    expect(screen.getByRole("button", { name: /中文/ })).toHaveAttribute("aria-pressed", "true");
  });
});
