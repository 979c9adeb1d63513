/**
 * Taking over a mock interview that already runs on the service (the service
 * refused a new one with 1213): which of the user's active records to take,
 * and its session and conversation as the page shows them.
 */
import {
  isMockRecordActive,
  MockDetailType,
  type MockInterviewDetail,
  type MockInterviewRecord,
} from "@/services/api-endpoint-hooks/mock-interview";
import type { MockInterviewMessage, MockInterviewSession } from "@/services/mock-interview/mock-interview-service";

/**
 * The active record to take over: the expected one, else the one stored on
 * this device, else one of the same position, else the first; none without
 * an active record.
 */
export function chooseActiveRecord(
  records: readonly MockInterviewRecord[],
  wanted: { expectedId: number | null; storedId: number | null; position: string },
): MockInterviewRecord | undefined {
  const active = records.filter((r) => isMockRecordActive(r.status));
  return (
    (wanted.expectedId !== null && active.find((r) => r.id === wanted.expectedId)) ||
    (wanted.storedId !== null && active.find((r) => r.id === wanted.storedId)) ||
    active.find((r) => r.position === wanted.position) ||
    active[0]
  );
}

/** The record's session and its interviewer and candidate turns (the report left out). */
export function restoredConversation(
  record: MockInterviewRecord,
  detail: MockInterviewDetail,
  position: string,
): { session: MockInterviewSession; messages: MockInterviewMessage[] } {
  const messages: MockInterviewMessage[] = detail.details
    .filter((entry) => entry.type === MockDetailType.interviewer || entry.type === MockDetailType.candidate)
    .map((entry) => ({
      id: `restored-${entry.id}`,
      role: entry.type === MockDetailType.interviewer ? "assistant" : "user",
      content: entry.content,
      timestamp: new Date(entry.create_time * 1000),
    }));
  const session: MockInterviewSession = {
    sessionId: record.id,
    position: record.position || position,
    welcomeMessage: messages.find((m) => m.role === "assistant")?.content ?? "",
    createdAt: new Date((detail.info?.start_time ?? record.start_time) * 1000),
  };
  return { session, messages };
}
