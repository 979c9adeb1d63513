/**
 * The session page's AI tool switches, free of React: deep think, web search,
 * calculator, code interpreter and image processing. They live only as long
 * as the page (all off when it opens) and are read by the next answer
 * request: the spoken and typed questions take web search and the
 * calculator, image questions take all five.
 *
 * The switches depend on each other: the code interpreter needs deep think
 * and replaces the calculator, and web search and image processing exclude
 * each other in the menu. Turning on a switch that changes what an answer
 * contains (web search, calculator, code interpreter) drops the early
 * answers, which were asked without it.
 */
import { uiKey, type UiTextKey } from "@/i18n";
import { SnapshotStore } from "@/lib/snapshot-store";
import type { VisionToolSwitches } from "@/features/image-questions/vision-stream";

export type AiTool = keyof VisionToolSwitches;
export type ToolSwitchState = VisionToolSwitches;

export const toolSwitchDebounceMs = 300;
export const allSwitchesOff: ToolSwitchState = { deepThink: false, webSearch: false, calculator: false, codeInterpreter: false, imageProcess: false };
export const codeInterpreterEnabledNotice: UiTextKey = uiKey("interview.codeInterpreterEnabledNotice");

export interface ToolToggleResult {
  state: ToolSwitchState;
  /** The early answers must be aborted (they lack the tool just turned on). */
  abortEarlyAnswers: boolean;
  /** A notice to show, if any. */
  notice: UiTextKey | null;
}

/** One flip of a switch with its consequences on the others. */
export function toggleTool(state: ToolSwitchState, tool: AiTool): ToolToggleResult {
  const on = !state[tool];
  const next: ToolSwitchState = { ...state, [tool]: on };
  let abortEarlyAnswers = false;
  let notice: UiTextKey | null = null;
  switch (tool) {
    case "deepThink":
      if (!on) next.codeInterpreter = false;
      break;
    case "webSearch":
      abortEarlyAnswers = on;
      break;
    case "calculator":
      if (on) next.codeInterpreter = false;
      abortEarlyAnswers = on;
      break;
    case "codeInterpreter":
      if (on) {
        next.deepThink = true;
        next.calculator = false;
        notice = codeInterpreterEnabledNotice;
      }
      abortEarlyAnswers = on;
      break;
    case "imageProcess":
      break;
  }
  return { state: next, abortEarlyAnswers, notice };
}

export interface ToolConflictInput {
  isWrittenTest: boolean;
  webSearchEnabled: boolean;
  imageProcessEnabled: boolean;
}

/**
 * Web search and image processing exclude each other: while one is on, the
 * other (still off) cannot be switched on. Interviews and written tests
 * follow the same rule.
 */
export function toolConflictState({ webSearchEnabled, imageProcessEnabled }: ToolConflictInput): {
  webSearchDisabled: boolean;
  imageProcessDisabled: boolean;
} {
  return {
    webSearchDisabled: imageProcessEnabled && !webSearchEnabled,
    imageProcessDisabled: webSearchEnabled && !imageProcessEnabled,
  };
}

export interface ToolVisibilityInput {
  isWrittenTest: boolean;
  inProgress: boolean;
  isDesktopEnvironment: boolean;
}

export interface ToolVisibility {
  showImageProcess: boolean;
  showCalculator: boolean;
  /** Read aloud (written tests). */
  showTTS: boolean;
  /** Periodic screenshots: written tests in the desktop host while the record runs (the only place they can run). */
  showAutoScreenshot: boolean;
}

export function toolVisibility({ isWrittenTest, inProgress, isDesktopEnvironment }: ToolVisibilityInput): ToolVisibility {
  return {
    showImageProcess: true,
    showCalculator: true,
    showTTS: isWrittenTest,
    showAutoScreenshot: isWrittenTest && isDesktopEnvironment && inProgress,
  };
}

export interface ToolSwitchesOptions {
  onAbortEarlyAnswers?: () => void;
  onNotice?: (key: UiTextKey) => void;
  now?: () => number;
}

/**
 * The page's switches as a small store. The menu's web-search, calculator,
 * code-interpreter and image-processing switches and the deep-think key are
 * debounced: a call within 300 ms of the last accepted call of the same
 * switch is ignored, so a double click flips once. The menu's deep-think row
 * flips at once.
 */
export class ToolSwitches {
  private readonly store = new SnapshotStore<ToolSwitchState>(allSwitchesOff);
  private readonly lastAccepted = new Map<AiTool, number>();
  private readonly now: () => number;

  constructor(private readonly options: ToolSwitchesOptions = {}) {
    this.now = options.now ?? (() => performance.now());
  }

  readonly getSnapshot = this.store.getSnapshot;
  readonly subscribe = this.store.subscribe;

  toggleDeepThink = (): void => this.flip("deepThink", false);
  toggleDeepThinkDebounced = (): void => this.flip("deepThink", true);
  toggleWebSearch = (): void => this.flip("webSearch", true);
  toggleCalculator = (): void => this.flip("calculator", true);
  toggleCodeInterpreter = (): void => this.flip("codeInterpreter", true);
  toggleImageProcess = (): void => this.flip("imageProcess", true);

  private flip(tool: AiTool, debounced: boolean): void {
    const now = this.now();
    if (debounced) {
      const last = this.lastAccepted.get(tool);
      if (last !== undefined && now - last < toolSwitchDebounceMs) return;
    }
    this.lastAccepted.set(tool, now);
    const result = toggleTool(this.store.getSnapshot(), tool);
    this.store.set(result.state);
    if (result.abortEarlyAnswers) this.options.onAbortEarlyAnswers?.();
    if (result.notice) this.options.onNotice?.(result.notice);
  }
}
