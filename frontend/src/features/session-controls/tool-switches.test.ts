// @vitest-environment jsdom
import { describe, expect, it, vi } from "vitest";
import { allSwitchesOff, toggleTool, toolConflictState, toolVisibility, ToolSwitches, type AiTool, type ToolSwitchState } from "./tool-switches";

const off = allSwitchesOff;
const notice = "interview.codeInterpreterEnabledNotice";

describe("toggleTool", () => {
  const cases: [string, ToolSwitchState, AiTool, ToolSwitchState, boolean, string | null][] = [
    ["deep think on", off, "deepThink", { ...off, deepThink: true }, false, null],
    ["deep think off turns the code interpreter off", { ...off, deepThink: true, codeInterpreter: true }, "deepThink", off, false, null],
    ["web search on aborts early answers", off, "webSearch", { ...off, webSearch: true }, true, null],
    ["web search off aborts nothing", { ...off, webSearch: true }, "webSearch", off, false, null],
    ["calculator on turns the code interpreter off", { ...off, deepThink: true, codeInterpreter: true }, "calculator", { ...off, deepThink: true, calculator: true }, true, null],
    ["calculator off", { ...off, calculator: true }, "calculator", off, false, null],
    [
      "code interpreter on turns deep think on and the calculator off",
      { ...off, calculator: true },
      "codeInterpreter",
      { ...off, deepThink: true, codeInterpreter: true },
      true,
      notice,
    ],
    ["code interpreter off keeps deep think", { ...off, deepThink: true, codeInterpreter: true }, "codeInterpreter", { ...off, deepThink: true }, false, null],
    ["image processing on", off, "imageProcess", { ...off, imageProcess: true }, false, null],
  ];
  it.each(cases)("%s", (_name, before, tool, after, abort, expectedNotice) => {
    expect(toggleTool(before, tool)).toEqual({ state: after, abortEarlyAnswers: abort, notice: expectedNotice });
  });

  it("code interpreter on with the calculator on, then deep think off, leaves everything off", () => {
    const first = toggleTool({ ...off, calculator: true }, "codeInterpreter").state;
    expect(first).toMatchObject({ calculator: false, deepThink: true, codeInterpreter: true });
    expect(toggleTool(first, "deepThink").state).toEqual(off);
  });
});

describe("toolConflictState", () => {
  it.each([
    [false, false, false, false],
    [false, true, true, false],
    [true, false, false, true],
    [true, true, false, false],
  ])("web search %s, image processing %s → web search disabled %s, image processing disabled %s", (webSearch, imageProcess, webDisabled, imageDisabled) => {
    for (const isWrittenTest of [false, true]) {
      expect(toolConflictState({ isWrittenTest, webSearchEnabled: webSearch, imageProcessEnabled: imageProcess })).toEqual({
        webSearchDisabled: webDisabled,
        imageProcessDisabled: imageDisabled,
      });
    }
  });
});

describe("toolVisibility", () => {
  it.each([
    [{ isWrittenTest: false, inProgress: true, isDesktopEnvironment: true }, { showImageProcess: true, showCalculator: true, showTTS: false, showAutoScreenshot: false }],
    [{ isWrittenTest: true, inProgress: true, isDesktopEnvironment: true }, { showImageProcess: true, showCalculator: true, showTTS: true, showAutoScreenshot: true }],
    [{ isWrittenTest: true, inProgress: false, isDesktopEnvironment: true }, { showImageProcess: true, showCalculator: true, showTTS: true, showAutoScreenshot: false }],
    [{ isWrittenTest: true, inProgress: true, isDesktopEnvironment: false }, { showImageProcess: true, showCalculator: true, showTTS: true, showAutoScreenshot: false }],
  ])("%o", (input, expected) => {
    expect(toolVisibility(input)).toEqual(expected);
  });
});

describe("ToolSwitches", () => {
  function store() {
    let now = 1000;
    const onAbortEarlyAnswers = vi.fn();
    const onNotice = vi.fn();
    const switches = new ToolSwitches({ now: () => now, onAbortEarlyAnswers, onNotice });
    const listener = vi.fn();
    switches.subscribe(listener);
    return { switches, onAbortEarlyAnswers, onNotice, listener, advance: (ms: number) => (now += ms) };
  }

  it("flips web search once for two calls within 300 ms, and again after", () => {
    const s = store();
    s.switches.toggleWebSearch();
    s.advance(299);
    s.switches.toggleWebSearch();
    expect(s.switches.getSnapshot().webSearch).toBe(true);
    expect(s.listener).toHaveBeenCalledTimes(1);
    expect(s.onAbortEarlyAnswers).toHaveBeenCalledTimes(1);
    s.advance(1);
    s.switches.toggleWebSearch();
    expect(s.switches.getSnapshot().webSearch).toBe(false);
    expect(s.onAbortEarlyAnswers).toHaveBeenCalledTimes(1);
  });

  it("debounces each switch on its own; the menu's deep think flips at once, the key's is debounced", () => {
    const s = store();
    s.switches.toggleWebSearch();
    s.switches.toggleImageProcess();
    s.switches.toggleDeepThink();
    s.switches.toggleDeepThink();
    expect(s.switches.getSnapshot()).toEqual({ ...off, webSearch: true, imageProcess: true });
    s.switches.toggleDeepThinkDebounced();
    expect(s.switches.getSnapshot().deepThink).toBe(false);
    s.advance(300);
    s.switches.toggleDeepThinkDebounced();
    expect(s.switches.getSnapshot().deepThink).toBe(true);
  });

  it("shows the code-interpreter notice and aborts early answers when it turns on", () => {
    const s = store();
    s.switches.toggleCalculator();
    s.advance(300);
    s.switches.toggleCodeInterpreter();
    expect(s.switches.getSnapshot()).toEqual({ ...off, deepThink: true, codeInterpreter: true });
    expect(s.onNotice).toHaveBeenCalledExactlyOnceWith(notice);
    expect(s.onAbortEarlyAnswers).toHaveBeenCalledTimes(2);
  });
});
