import { describe, expect, it, vi } from "vitest";
import type { SessionMessage } from "@/features/questions/session-message";
import { MessageRole, RecordStatus } from "@/services/service-enums";
import { SessionCards } from "./session-cards";

const card = (messageId: string, extra: Partial<SessionMessage> = {}): SessionMessage => ({ messageId, question: messageId, answer: "", created_at: 0, ...extra });

describe("SessionCards", () => {
  it("ends every card once the record ended here and lists them oldest first", () => {
    const cards = new SessionCards();
    cards.apply(() => [card("newest", { isQuestionEnd: false, isAnswerEnd: false, pending: true }), card("oldest", { isQuestionEnd: true, isAnswerEnd: true })]);
    cards.endAll();
    expect(cards.getSnapshot().map((c) => [c.messageId, c.isQuestionEnd, c.isAnswerEnd, c.isThinkEnd, c.pending])).toEqual([
      ["oldest", true, true, true, false],
      ["newest", true, true, true, false],
    ]);
  });

  it("a typed question still waiting for its role becomes the interviewer's when its answer ends; other cards keep theirs", () => {
    const cards = new SessionCards();
    cards.apply(() => [card("typed", { isQuestionEnd: true, pending: true }), card("spoken", { isQuestionEnd: true, role: MessageRole.MessageRoleCandidate })]);
    const seen = vi.fn();
    cards.subscribe(seen);
    cards.answerEnded("spoken");
    expect(seen).not.toHaveBeenCalled();
    cards.answerEnded("typed");
    expect(cards.getSnapshot().map((c) => [c.messageId, c.pending, c.role])).toEqual([
      ["typed", false, MessageRole.MessageRoleInterviewer],
      ["spoken", undefined, MessageRole.MessageRoleCandidate],
    ]);
    // The "no" answer still turns it into the candidate's line afterwards.
    cards.setRole("typed", MessageRole.MessageRoleCandidate);
    expect(cards.getSnapshot()[0]!.role).toBe(MessageRole.MessageRoleCandidate);
  });

  it("changes a card's role and tells its readers; an unknown card changes nothing and tells nobody", () => {
    const cards = new SessionCards();
    cards.apply(() => [card("a")]);
    const seen = vi.fn();
    cards.subscribe(seen);
    cards.setRole("missing", MessageRole.MessageRoleCandidate);
    expect(seen).not.toHaveBeenCalled();
    cards.setRole("a", MessageRole.MessageRoleCandidate);
    expect(seen).toHaveBeenCalledTimes(1);
    expect(cards.getSnapshot()[0]!.role).toBe(MessageRole.MessageRoleCandidate);
  });

  it("keeps the live cards on top of the stored ones of a running record", () => {
    const cards = new SessionCards();
    cards.apply(() => [card("live")]);
    cards.mergeStored([{ question: "stored", answer: "a", create_time: 5, role: 1 }], RecordStatus.RecordStatusInProgress);
    expect(cards.getSnapshot().map((c) => c.messageId)).toEqual(["live", "detail-5-0"]);
  });
});
