/**
 * The live page's own keys while an interview runs: Ctrl+P (or Cmd+P)
 * pauses and resumes, Alt+7 switches deep think. Keys typed into a text field
 * are left alone. These stand in until the shortcut registry exists.
 */
import { useEffect } from "react";
import type { ToolSwitches } from "@/features/session-controls/tool-switches";
import { RecordStatus } from "@/services/service-enums";
import type { SessionController } from "./session-controller";

export function useSessionAccelerators(controller: SessionController, toolSwitches: ToolSwitches): void {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const target = event.target as HTMLElement | null;
      if (target && (target.tagName === "INPUT" || target.tagName === "TEXTAREA")) return;
      if (controller.getSnapshot().status !== RecordStatus.RecordStatusInProgress) return;
      if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === "p") {
        event.preventDefault();
        controller.togglePause();
      } else if (event.altKey && !event.ctrlKey && !event.metaKey && event.code === "Digit7") {
        event.preventDefault();
        toolSwitches.toggleDeepThinkDebounced();
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [controller, toolSwitches]);
}
