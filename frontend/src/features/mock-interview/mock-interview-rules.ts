/**
 * The mock interview pages' rules as plain functions: the chooser's cards,
 * filters and page buttons, the record links, the microphone check's
 * failure texts and the route parameter's decoding.
 */
import { uiKey, type UiTextKey } from "@/i18n";
import type { JobTaxonomyNode } from "@/features/positions/job-taxonomy";
import { isMockRecordActive, type MockInterviewRecord } from "@/services/api-endpoint-hooks/mock-interview";

export interface PositionCard {
  name: string;
  /** The position's group in the taxonomy. */
  category: string;
  icon: string;
}

/** Icon of a position group by words in its lower-cased name; the first match wins. */
const iconRules: readonly (readonly [string, readonly string[]])[] = [
  ["☕", ["backend", "platform", "systems"]],
  ["💻", ["frontend", "mobile", "client"]],
  ["🧪", ["qa", "test"]],
  ["🤖", ["ai", "data", "machine", "algorithm"]],
  ["🛡️", ["security", "devops", "infra"]],
  ["📋", ["product"]],
  ["🎨", ["design"]],
  ["🎮", ["game"]],
  ["🔧", ["hardware", "embedded"]],
];

export function positionIcon(groupName: string): string {
  const name = groupName.toLowerCase();
  for (const [icon, words] of iconRules) if (words.some((word) => name.includes(word))) return icon;
  return "💼";
}

/** Every position of the taxonomy, in its order, with its group as category. */
export function positionCards(taxonomy: readonly JobTaxonomyNode[]): PositionCard[] {
  return taxonomy.flatMap((category) =>
    (category.children ?? []).flatMap((group) =>
      (group.children ?? []).map((position) => ({ name: position.name, category: group.name, icon: positionIcon(group.name) })),
    ),
  );
}

/** Each group name once, in order of first appearance. */
export function categoryChips(cards: readonly PositionCard[]): string[] {
  return [...new Set(cards.map((card) => card.category))];
}

/** The chip "all" (null) keeps every group; the search keeps cards whose position or group contains it, case-insensitive. */
export function filterPositionCards(cards: readonly PositionCard[], category: string | null, search: string): PositionCard[] {
  const needle = search.trim().toLowerCase();
  return cards.filter(
    (card) =>
      (category === null || card.category === category) &&
      (needle === "" || card.name.toLowerCase().includes(needle) || card.category.toLowerCase().includes(needle)),
  );
}

export const positionCardsPerPage = 8;

export function positionPageCount(matches: number): number {
  return Math.ceil(matches / positionCardsPerPage);
}

/**
 * At most five numbered buttons: 1 to 5 with at most five pages or while the
 * current page is at most 3, the last five when the current page is within
 * two of the last, otherwise the current page with two on each side.
 */
export function pageButtons(current: number, pageCount: number): number[] {
  const count = Math.min(5, pageCount);
  let first: number;
  if (pageCount <= 5 || current <= 3) first = 1;
  else if (current >= pageCount - 2) first = pageCount - 4;
  else first = current - 2;
  return Array.from({ length: count }, (_, i) => first + i);
}

/** An active record leads to its live page (resumed), any other to its report. */
export function mockRecordLink(record: Pick<MockInterviewRecord, "id" | "position" | "status">): string {
  if (isMockRecordActive(record.status)) return `/mock-interview/${encodeURIComponent(record.position)}?${new URLSearchParams({ resume: "1", sessionId: String(record.id) }).toString()}`;
  return `/mock-interview-record/${record.id}`;
}

/** The live page's address for a position. */
export function mockInterviewPath(position: string): string {
  return `/mock-interview/${encodeURIComponent(position)}`;
}

/** A route segment decoded; one that is not valid percent-encoding is shown as it is. */
export function decodeRouteSegment(segment: string): string {
  try {
    return decodeURIComponent(segment);
  } catch {
    return segment;
  }
}

export type MicrophoneFailure = "permissionDenied" | "deviceNotFound" | "deviceBusy" | "unknownError";

/** The microphone check's failure by the error's name. */
export function microphoneFailure(error: unknown): MicrophoneFailure {
  const name = error !== null && typeof error === "object" ? (error as { name?: unknown }).name : undefined;
  switch (name) {
    case "NotAllowedError":
    case "PermissionDeniedError":
      return "permissionDenied";
    case "NotFoundError":
    case "DevicesNotFoundError":
      return "deviceNotFound";
    case "NotReadableError":
    case "TrackStartError":
      return "deviceBusy";
    default:
      return "unknownError";
  }
}

export const microphoneFailureText: Record<MicrophoneFailure, UiTextKey> = {
  permissionDenied: uiKey("mockInterview.interview.microphoneGate.permissionDenied"),
  deviceNotFound: uiKey("mockInterview.interview.microphoneGate.deviceNotFound"),
  deviceBusy: uiKey("mockInterview.interview.microphoneGate.deviceBusy"),
  unknownError: uiKey("mockInterview.interview.microphoneGate.unknownError"),
};

export const mockRecordStatusText: Record<number, UiTextKey> = {
  0: uiKey("mockInterview.record.status.waiting"),
  1: uiKey("mockInterview.record.status.inProgress"),
  2: uiKey("mockInterview.record.status.generating"),
  3: uiKey("mockInterview.record.status.finished"),
};

/** A record's length in whole seconds: to its end, or to `now` while it has none (it runs); never negative. */
export function mockRecordDuration(startTime: number, endTime: number, now: number): number {
  if (!startTime) return 0;
  return Math.max(0, (endTime > 0 ? endTime : now) - startTime);
}
