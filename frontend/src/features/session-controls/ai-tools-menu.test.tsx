// The tools menu driven by the real switch store, as the page wires it: rows
// per visibility, the conflict between web search and image processing, the
// code interpreter's effect on the other rows, the trigger's count, and the
// narrow layout's sheet.
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { useState, useSyncExternalStore } from "react";
import { I18nextProvider } from "react-i18next";
import { afterEach, describe, expect, it, vi } from "vitest";
import { createUiI18n } from "@/i18n";
import { AiToolsMenu } from "./ai-tools-menu";
import { ToolSwitches, toolConflictState, toolVisibility } from "./tool-switches";

afterEach(cleanup);

function Page({ writtenTest = false, narrow = false, onFast = () => undefined, onAuto = () => undefined }: { writtenTest?: boolean; narrow?: boolean; onFast?: () => void; onAuto?: () => void }) {
  // Each click is a new moment: the debounce of the store is not what this test looks at.
  const [switches] = useState(() => {
    let now = 0;
    return new ToolSwitches({ now: () => (now += 1000) });
  });
  const state = useSyncExternalStore(switches.subscribe, switches.getSnapshot);
  const [readAloud, setReadAloud] = useState(false);
  const visibility = toolVisibility({ isWrittenTest: writtenTest, inProgress: true, isDesktopEnvironment: true });
  return (
    <AiToolsMenu
      switches={state}
      onToggle={{
        deepThink: switches.toggleDeepThink,
        webSearch: switches.toggleWebSearch,
        calculator: switches.toggleCalculator,
        codeInterpreter: switches.toggleCodeInterpreter,
        imageProcess: switches.toggleImageProcess,
      }}
      conflict={toolConflictState({ isWrittenTest: writtenTest, webSearchEnabled: state.webSearch, imageProcessEnabled: state.imageProcess })}
      visibility={visibility}
      fastResponse={{ show: !writtenTest, checked: true, onToggle: onFast }}
      autoScreenshot={{ show: visibility.showAutoScreenshot, checked: false, onToggle: onAuto }}
      readAloud={{ show: visibility.showTTS || narrow, checked: readAloud, onToggle: () => setReadAloud((on) => !on) }}
      narrow={narrow}
    />
  );
}

function open(props: Parameters<typeof Page>[0] = {}) {
  render(
    <I18nextProvider i18n={createUiI18n({ language: "en" })}>
      <Page {...props} />
    </I18nextProvider>,
  );
  fireEvent.click(screen.getByRole("button", { name: /AI tools/ }));
  // The popover and the sheet are both dialogs named after the menu.
  return screen.getByRole("dialog", { name: "AI tools" });
}

const row = (menu: HTMLElement, name: string) => within(menu).getByRole("switch", { name });
const count = () => document.querySelector("[data-slot=ai-tools-count]")?.textContent ?? "0";

describe("AiToolsMenu", () => {
  it.each([
    [false, false, ["Fast response", "Deep think", "Web search", "Code interpreter", "Calculator", "Image processing"], ["Answer enhancements"]],
    [true, false, ["Deep think", "Web search", "Code interpreter", "Calculator", "Image processing", "Auto screenshot", "Read aloud"], ["Answer enhancements", "Experience"]],
    // The narrow layout's sheet offers read aloud for interviews too.
    [false, true, ["Fast response", "Deep think", "Web search", "Code interpreter", "Calculator", "Image processing", "Read aloud"], ["AI tools", "Answer enhancements", "Experience"]],
  ])("written test %s, narrow %s lists its rows in their groups", (writtenTest, narrow, rows, groups) => {
    const menu = open({ writtenTest, narrow });
    expect(within(menu).getAllByRole("switch").map((r) => r.getAttribute("aria-label"))).toEqual(rows);
    expect(within(menu).getAllByRole("heading").map((h) => h.textContent)).toEqual(groups);
  });

  it("disables web search while image processing is on, with the reason, and a click on it does nothing", () => {
    const menu = open();
    expect(count()).toBe("1");
    fireEvent.click(row(menu, "Image processing"));
    const web = row(menu, "Web search");
    expect(web).toHaveAttribute("aria-disabled", "true");
    expect(web).toHaveTextContent("Web search and image processing cannot be on at the same time.");
    fireEvent.click(web);
    expect(web).toHaveAttribute("aria-checked", "false");
    fireEvent.click(row(menu, "Image processing"));
    fireEvent.click(web);
    expect(web).toHaveAttribute("aria-checked", "true");
    expect(row(menu, "Image processing")).toHaveAttribute("aria-disabled", "true");
    expect(count()).toBe("2");
  });

  it("turns deep think on and the calculator off with the code interpreter, and the interpreter off with deep think", () => {
    const menu = open();
    fireEvent.click(row(menu, "Calculator"));
    fireEvent.click(row(menu, "Code interpreter"));
    expect(row(menu, "Deep think")).toHaveAttribute("aria-checked", "true");
    expect(row(menu, "Calculator")).toHaveAttribute("aria-checked", "false");
    expect(count()).toBe("3");
    fireEvent.click(row(menu, "Deep think"));
    expect(row(menu, "Code interpreter")).toHaveAttribute("aria-checked", "false");
    expect(count()).toBe("1");
  });

  it("hands the fast-response and periodic-screenshot rows to their own switches", () => {
    const onFast = vi.fn();
    const onAuto = vi.fn();
    const menu = open({ onFast });
    fireEvent.click(row(menu, "Fast response"));
    expect(onFast).toHaveBeenCalledTimes(1);
    cleanup();
    const written = open({ writtenTest: true, onAuto });
    fireEvent.click(row(written, "Auto screenshot"));
    expect(onAuto).toHaveBeenCalledTimes(1);
    fireEvent.click(row(written, "Read aloud"));
    expect(row(written, "Read aloud")).toHaveAttribute("aria-checked", "true");
    expect(count()).toBe("1");
  });

  it("on the narrow layout shows the rows in a sheet where a disabled row says it is unavailable", async () => {
    const sheet = open({ narrow: true });
    expect(sheet).toHaveAttribute("data-slot", "ai-tools-sheet");
    fireEvent.click(row(sheet, "Web search"));
    const image = row(sheet, "Image processing");
    expect(image).toHaveTextContent("Unavailable");
    await act(async () => fireEvent.click(image));
    expect(image).toHaveAttribute("aria-checked", "false");
  });
});
