/**
 * The stored question/answer pairs of a session record as question cards,
 * and how they merge with the cards the live session made.
 *
 * Stored cards carry ids "detail-<create_time>-<n>" (n counts earlier
 * details with the same create_time), so a refetch finds the same cards
 * again. A finished record lists them oldest first, followed by the live
 * cards; otherwise the newest comes first and the live cards stay on top.
 */
import { parseToolTrace } from "@/features/answers/tool-trace";
import type { SessionMessage } from "@/features/questions/session-message";
import type { StoredDetail } from "@/services/api-endpoint-hooks";
import { MessageRole, RecordStatus } from "@/services/service-enums";
import { isDisplayableImageUrl } from "@/services/displayable-image";
import type { RecordStatusValue } from "./session-controller";


export const storedCardPrefix = "detail-";

export function isStoredCard(card: Pick<SessionMessage, "messageId">): boolean {
  return card.messageId.startsWith(storedCardPrefix);
}

/** The card ids of the details, in their order. */
export function detailMessageIds(details: readonly Pick<StoredDetail, "create_time">[]): string[] {
  const seen = new Map<number, number>();
  return details.map((detail) => {
    const time = createTimeOf(detail);
    const n = seen.get(time) ?? 0;
    seen.set(time, n + 1);
    return `${storedCardPrefix}${time}-${n}`;
  });
}

function createTimeOf(detail: Pick<StoredDetail, "create_time">): number {
  return typeof detail.create_time === "number" && Number.isFinite(detail.create_time) ? detail.create_time : 0;
}

function parseStoredTrace(value: unknown): { trace: ReturnType<typeof parseToolTrace>; fast: boolean } {
  let raw = value;
  if (typeof raw === "string") {
    try {
      raw = JSON.parse(raw) as unknown;
    } catch {
      raw = null;
    }
  }
  const fast = raw !== null && typeof raw === "object" && (raw as { fast_response?: unknown }).fast_response === true;
  return { trace: parseToolTrace(raw), fast };
}

function imagesOf(detail: StoredDetail): string[] {
  return Array.isArray(detail.images) ? detail.images.filter((src): src is string => typeof src === "string" && src !== "") : [];
}

// The stored addresses come from the service: only those the sync viewer
// would show are loaded (https, the service's own origin, this page's blobs),
// so a record page never fetches an image from anywhere else.
function displayableImagesOf(images: readonly string[]): string[] {
  return images.filter((src) => isDisplayableImageUrl(src));
}

/** One stored detail as a finished card. */
export function storedDetailCard(detail: StoredDetail, messageId: string): SessionMessage {
  const think = typeof detail.think === "string" ? detail.think : "";
  const { trace, fast } = parseStoredTrace(detail.tool_trace);
  const images = imagesOf(detail);
  const card: SessionMessage = {
    messageId,
    question: typeof detail.question === "string" ? detail.question : "",
    answer: typeof detail.answer === "string" ? detail.answer : "",
    created_at: createTimeOf(detail),
    isQuestionEnd: true,
    isAnswerEnd: true,
    thinkContent: think,
    isThinkEnd: think !== "",
    isThinkExpanded: false,
    fastResponse: fast,
  };
  if (trace) card.toolTrace = trace;
  if (detail.role === MessageRole.MessageRoleInterviewer || detail.role === MessageRole.MessageRoleCandidate) card.role = detail.role;
  // A stored detail with images is a screenshot question: its question is the HTML the image flow stored.
  if (images.length > 0) {
    card.images = displayableImagesOf(images);
    card.questionIsHtml = true;
  }
  return card;
}

/** The stored cards of a record, oldest first when it is finished and newest first otherwise. */
export function storedDetailCards(details: readonly StoredDetail[], finished: boolean): SessionMessage[] {
  const ids = detailMessageIds(details);
  const cards = details.map((detail, index) => storedDetailCard(detail, ids[index]!));
  // Array.prototype.sort is stable: details of the same second keep their stored order.
  return cards.sort((a, b) => (finished ? a.created_at - b.created_at : b.created_at - a.created_at));
}

/**
 * The card list after the record (re)loaded: without details, or while the
 * record is Ready, every stored card goes; otherwise the stored cards are
 * rebuilt and merged with the live ones. A stored card that is already in
 * the list keeps whether its thinking is expanded.
 */
export function mergeStoredDetails(
  list: readonly SessionMessage[],
  details: readonly StoredDetail[] | null | undefined,
  status: RecordStatusValue,
): SessionMessage[] {
  const live = list.filter((card) => !isStoredCard(card));
  if (!details || details.length === 0 || status === RecordStatus.RecordStatusReady) {
    return live.length === list.length ? (list as SessionMessage[]) : live;
  }
  const finished = status === RecordStatus.RecordStatusFinish;
  const previous = new Map(list.filter(isStoredCard).map((card) => [card.messageId, card]));
  const stored = storedDetailCards(details, finished).map((card) => {
    const before = previous.get(card.messageId);
    return before && before.isThinkExpanded !== undefined ? { ...card, isThinkExpanded: before.isThinkExpanded } : card;
  });
  return finished ? [...stored, ...live] : [...live, ...stored];
}
