import { uiKey, type UiTextKey } from "@/i18n";

/** The content protection of the main window as the host reports it. */
export interface ContentProtectionStatus {
  desired: boolean;
  effective: boolean;
  supported: boolean;
  reason: null | "unsupported_windows_version" | "verification_failed" | "apply_failed" | string;
}

export type ChipTone = "green" | "amber" | "grey";

/** Text and colour of the content-protection chip of the top bar. */
export function contentProtectionChip(status: ContentProtectionStatus | null | undefined): { key: UiTextKey; tone: ChipTone } {
  if (!status) return { key: uiKey("window.screenShareHiddenChecking"), tone: "grey" };
  if (status.effective && !status.reason) return { key: uiKey("window.hiddenFromScreenShare"), tone: "green" };
  if (!status.supported) return { key: uiKey("window.screenShareHiddenUnsupported"), tone: "amber" };
  if (status.reason) return { key: uiKey("window.screenShareHiddenFailed"), tone: "amber" };
  return { key: uiKey("window.screenShareHiddenStatusDisabled"), tone: "grey" };
}

export function clickThroughChip(enabled: boolean): { key: UiTextKey; tone: ChipTone } {
  return enabled ? { key: uiKey("window.clickThroughStatusEnabled"), tone: "green" } : { key: uiKey("window.clickThroughStatusDisabled"), tone: "grey" };
}
