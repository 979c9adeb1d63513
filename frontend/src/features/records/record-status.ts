/** How the record lists show a record's status and which actions it offers. */
import { uiKey, type UiTextKey } from "@/i18n";
import { RecordStatus } from "@/services/service-enums";

export type RecordStatusFilter = "all" | typeof RecordStatus.RecordStatusInProgress | typeof RecordStatus.RecordStatusReady | typeof RecordStatus.RecordStatusFinish;

/** The status filter buttons, in order, with their labels. */
export const recordStatusFilters: ReadonlyArray<{ value: RecordStatusFilter; label: UiTextKey }> = [
  { value: "all", label: uiKey("recordList.statusAll") },
  { value: RecordStatus.RecordStatusInProgress, label: uiKey("recordList.statusInProgress") },
  { value: RecordStatus.RecordStatusReady, label: uiKey("recordList.statusReady") },
  { value: RecordStatus.RecordStatusFinish, label: uiKey("recordList.statusFinished") },
];

export interface StatusBadgeLook {
  label: UiTextKey;
  className: string;
}

const badges: Record<number, StatusBadgeLook> = {
  [RecordStatus.RecordStatusInProgress]: { label: uiKey("interview.status.inProgress"), className: "bg-orange-100 text-orange-700 dark:bg-orange-950 dark:text-orange-300" },
  [RecordStatus.RecordStatusReady]: { label: uiKey("interview.status.ready"), className: "bg-blue-100 text-blue-700 dark:bg-blue-950 dark:text-blue-300" },
  [RecordStatus.RecordStatusPause]: { label: uiKey("interview.status.paused"), className: "bg-amber-100 text-amber-700 dark:bg-amber-950 dark:text-amber-300" },
  [RecordStatus.RecordStatusFinish]: { label: uiKey("interview.status.finished"), className: "bg-green-100 text-green-700 dark:bg-green-950 dark:text-green-300" },
  [RecordStatus.RecordStatusDeleted]: { label: uiKey("interview.status.deleted"), className: "bg-red-100 text-red-700 dark:bg-red-950 dark:text-red-300" },
};

const unknownBadge: StatusBadgeLook = { label: uiKey("common.none"), className: "bg-muted text-muted-foreground" };

/** The badge of a status; an unknown value gets the neutral "none" badge. */
export function recordStatusBadge(status: number): StatusBadgeLook {
  return badges[status] ?? unknownBadge;
}

/** A record can still be joined (and followed from another device) until it is finished or deleted. */
export function isRecordActive(status: number): boolean {
  return status !== RecordStatus.RecordStatusFinish && status !== RecordStatus.RecordStatusDeleted;
}

/** The label of a record's open action. */
export function recordActionKey(status: number): UiTextKey {
  if (status === RecordStatus.RecordStatusInProgress || status === RecordStatus.RecordStatusPause) return uiKey("recordList.action.continue");
  if (status === RecordStatus.RecordStatusReady) return uiKey("recordList.action.enter");
  return uiKey("recordList.action.details");
}

/** Unix seconds as "YYYY-MM-DD HH:mm" in local time. */
export function formatRecordStartTime(seconds: number): string {
  const date = new Date(seconds * 1000);
  if (!Number.isFinite(seconds) || Number.isNaN(date.getTime())) return "-";
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())} ${pad(date.getHours())}:${pad(date.getMinutes())}`;
}

/** Unix seconds as "MMM D, YYYY h:mm A" (English month, 12-hour clock) in local time. */
export function formatRecordStartTimeEnglish(seconds: number): string {
  const date = new Date(seconds * 1000);
  if (!Number.isFinite(seconds) || Number.isNaN(date.getTime())) return "-";
  const month = date.toLocaleString("en-US", { month: "short" });
  const hours = date.getHours();
  const minutes = String(date.getMinutes()).padStart(2, "0");
  return `${month} ${date.getDate()}, ${date.getFullYear()} ${hours % 12 || 12}:${minutes} ${hours < 12 ? "AM" : "PM"}`;
}
