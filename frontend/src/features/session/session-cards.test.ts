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
