/**
 * The live page's card list and its one owner. The list is newest first while
 * the record runs and oldest first once it has ended. Question detection, the
 * answer machinery and image questions edit it through `apply` (each hands a
 * pure change of the whole list); the page's own changes have names here.
 */
import type { MessageListApply } from "@/features/answers/stream-patch";
import { updateCard, type SessionMessage } from "@/features/questions/session-message";
import { SnapshotStore } from "@/lib/snapshot-store";
import { MessageRole } from "@/services/service-enums";
import type { RecordStatusValue } from "./session-controller";
import type { StoredDetail } from "@/services/api-endpoint-hooks";
import { mergeStoredDetails } from "./stored-details";

export class SessionCards {
  private readonly store = new SnapshotStore<SessionMessage[]>([]);

  readonly subscribe = this.store.subscribe;
  readonly getSnapshot = this.store.getSnapshot;

  /** Applies a change of the whole list; a change that returns the same list notifies nobody. */
  readonly apply: MessageListApply = (update) => this.store.update(update);

  /** The card's role as its answer decided it (the "no" answer makes it the candidate's). */
  readonly setRole = (id: string, role: MessageRole): void => {
    this.apply((list) => updateCard(list, id, (card) => ({ ...card, role })));
  };

  /**
   * A card's answer ended. A typed question still waiting for its role (no
   * transcript came to decide it) was answered as the interviewer's, so it
   * stops showing "Identifying..."; a "no" answer makes it the candidate's
   * afterwards through `setRole`.
   */
  readonly answerEnded = (id: string): void => {
    this.apply((list) =>
      list.some((card) => card.messageId === id && card.pending === true)
        ? updateCard(list, id, (card) => ({ ...card, pending: false, role: card.role ?? MessageRole.MessageRoleInterviewer }))
        : list,
    );
  };

  /** The record's stored details as cards, merged with the live ones (on every load of the record). */
  mergeStored(details: readonly StoredDetail[] | undefined, status: RecordStatusValue): void {
    this.apply((list) => mergeStoredDetails(list, details, status));
  }

  /** The record ended on this page: every card is complete and the list reads oldest first. */
  endAll(): void {
    this.apply((list) => list.map((card) => ({ ...card, isQuestionEnd: true, isAnswerEnd: true, isThinkEnd: true, pending: false })).reverse());
  }
}
