/**
 * The header's tools menu wired to the page's switches: the five AI tools,
 * the record's fast-response mode (interviews), periodic screenshots (the
 * same switch as the screenshot toolbar's) and read aloud (written tests; the
 * narrow layout's sheet offers it for interviews too). The menu is locked
 * while a screenshot is being taken.
 */
import type { ImageQuestionsApi } from "@/features/image-questions/use-image-questions";
import { isDesktopRuntime } from "@/native";
import { AiToolsMenu } from "./ai-tools-menu";
import { toolConflictState, toolVisibility, type ToolSwitches, type ToolSwitchState } from "./tool-switches";
import type { FastResponseApi } from "./use-session-controls";

export interface SessionToolsMenuProps {
  switches: ToolSwitches;
  state: ToolSwitchState;
  fast: FastResponseApi;
  images: ImageQuestionsApi;
  isWrittenTest: boolean;
  inProgress: boolean;
  finishing: boolean;
  narrow: boolean;
  readAloud: { enabled: boolean; toggle(): void };
}

export function SessionToolsMenu({ switches, state, fast, images, isWrittenTest, inProgress, finishing, narrow, readAloud }: SessionToolsMenuProps) {
  const visibility = toolVisibility({ isWrittenTest, inProgress, isDesktopEnvironment: isDesktopRuntime() });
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
      conflict={toolConflictState({ isWrittenTest, webSearchEnabled: state.webSearch, imageProcessEnabled: state.imageProcess })}
      visibility={visibility}
      fastResponse={{ show: !isWrittenTest, checked: fast.enabled, onToggle: fast.toggle, disabled: fast.pending || finishing }}
      autoScreenshot={{
        show: visibility.showAutoScreenshot && images.showAutoScreenshot,
        checked: images.snapshot.autoScreenshotRunning,
        onToggle: () => images.controller.toggleAutoScreenshot(),
        disabled: finishing,
      }}
      readAloud={{ show: visibility.showTTS || narrow, checked: readAloud.enabled, onToggle: readAloud.toggle }}
      disabled={images.snapshot.pendingCapture !== null}
      narrow={narrow}
    />
  );
}
