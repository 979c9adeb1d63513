/**
 * Question detection on the live channels. The main channel's partial and
 * final sentences fill question cards; a final sentence longer than three
 * code units opens a 500 ms merge window in which further speech joins the
 * same card; the question ends when a window runs out, or at once by
 * answer-now. The auxiliary channel (the candidate's microphone in
 * system-audio mode) drops echoes of the interviewer's recent questions and
 * reports the rest as the candidate's speech. On both channels a sentence
 * that only repeats what the program reads aloud (spoken-echo.ts) is its own
 * voice, heard back through the computer's sound: it makes no card and no
 * report.
 *
 * Plain TypeScript: the page hands in an updater of its card list and a few
 * getters; all handlers run on the page's event loop.
 */
import { MessageRole, QuestionSource, type QuestionSource as QuestionSourceMode } from "@/services/service-enums";
import type { QuestionToolSwitches, SessionMessage } from "./session-message";
import { hasCard, randomCardId, updateCard } from "./session-message";
import { spokenEcho } from "./spoken-echo";
import { TextCutCache } from "./text-cut-cache";
import { codePointLength, echoMinimumChars, isEchoOfRecentText, joinSentences, normalizeForEcho } from "./text-measures";

export const questionMergeWindowMs = 500;
export const recentQuestionLimit = 8;
/** A question (and an auxiliary report) stands alone when its length exceeds this many UTF-16 code units. */
export const standAloneLength = 3;

/** A sentence event of a recognition channel: the whole text of the sentence so far (or its final text). */
export interface SentenceEvent {
  id: string;
  content: string;
  /** Set by the recogniser when the partial text is stable enough for an early answer. */
  prefetch?: boolean;
}

export interface PendingQuestion {
  /** The card's `messageId`. */
  id: string;
  text: string;
  /** The recognition sentence id and text as received. */
  rawId: string;
  rawText: string;
  /** Whether the last event was a final one. */
  final: boolean;
}

/** What sync viewers see of the pending question (`interview_pending`). */
export interface PendingQuestionSnapshot {
  id: string;
  text: string;
  canAnswer: boolean;
}

/** The early-answer operations question detection calls. */
export interface EarlyAnswerControls {
  startPrefetchAnswer(cardId: string, question: string): void;
  consumePrefetchAnswer(cardId: string, question: string): boolean;
  clearPrefetchAnswers(): void;
}

export type MessageListUpdate = (list: SessionMessage[]) => SessionMessage[];

export interface QuestionDetectorOptions {
  /** Applies a change to the page's card list (a state setter's updater form). */
  updateMessages(update: MessageListUpdate): void;
  /** The current web-search and calculator switches. */
  toolSwitches(): QuestionToolSwitches;
  /** Written tests have no recognition: every event is ignored. */
  isWrittenTest(): boolean;
  /** Events are ignored while paused, except while the pause is being completed. */
  pauseState(): { paused: boolean; pausing: boolean };
  /** The record is an In progress interview and the page is not paused. */
  canAnswer(): boolean;
  sourceMode(): QuestionSourceMode;
  /** POST /copilot/candidate with the accumulated candidate speech (not awaited). */
  reportCandidateSpeech(result: string): void;
  earlyAnswers?: EarlyAnswerControls;
  /** The texts the program reads aloud now or read a moment ago (its own voice, which the channels may hear). */
  spokenTexts?: () => readonly string[];
  /** Milliseconds since the epoch (cards get `created_at` in seconds). */
  now?: () => number;
  /** Ids of typed-question cards. */
  newId?: () => string;
}

type TimerHandle = ReturnType<typeof setTimeout>;

export { randomCardId };

export class QuestionDetector {
  private readonly options: QuestionDetectorOptions;
  private readonly cutCache = new TextCutCache();
  private pending: PendingQuestion | null = null;
  private openQuestionId: string | null = null;
  private mergeWindowId: string | null = null;
  private mergeTimer: TimerHandle | null = null;
  private readonly accumulated = new Map<string, string>();
  private readonly ended = new Set<string>();
  private currentQuestion = "";
  private recent: string[] = [];
  private auxiliary = "";
  private typedTranscript: string | null = null;

  constructor(options: QuestionDetectorOptions) {
    this.options = options;
  }

  // --- read-only views ---

  get pendingQuestion(): Readonly<PendingQuestion> | null {
    return this.pending;
  }

  get currentQuestionText(): string {
    return this.currentQuestion;
  }

  get recentQuestions(): readonly string[] {
    return this.recent;
  }

  get auxiliaryText(): string {
    return this.auxiliary;
  }

  /** The card whose merge window is open, else the open question (the one a device switch closes). */
  get openCardId(): string | null {
    return this.mergeWindowId ?? this.openQuestionId;
  }

  get mergeWindowCardId(): string | null {
    return this.mergeWindowId;
  }

  get isMergeWindowRunning(): boolean {
    return this.mergeTimer !== null;
  }

  isEnded(id: string): boolean {
    return this.ended.has(id);
  }

  /** The pending question as sync viewers see it (empty texts when none). */
  pendingSnapshot(): PendingQuestionSnapshot {
    const pending = this.pending;
    if (!pending) return { id: "", text: "", canAnswer: false };
    return {
      id: pending.id,
      text: pending.text,
      canAnswer: this.options.canAnswer() && pending.text.trim() !== "" && !this.ended.has(pending.id),
    };
  }

  // --- main channel ---

  /** A partial sentence of the main channel. */
  onSentence(event: SentenceEvent): void {
    if (this.ignoresRecognition()) return;
    const { id, content } = this.cutCache.accept(event.id, event.content, false);
    if (content === "" || this.ended.has(id)) return;
    const verdict = this.spokenEcho(content, false);
    if (verdict === "echo") this.withdrawSentence(event.id);
    if (verdict !== "speech") return;

    const target = this.mergeWindowId ?? this.openQuestionId;
    const question = target ? joinSentences(this.accumulated.get(target) ?? "", content) : content;
    this.currentQuestion = question;
    this.pending = { id: target ?? id, text: question, rawId: event.id, rawText: event.content, final: false };

    const switches = this.options.toolSwitches();
    const createdAt = this.nowSeconds();
    this.options.updateMessages((list) => {
      if (target && hasCard(list, target)) {
        return updateCard(list, target, (card) => ({ ...card, question, isQuestionEnd: false, ...switches }));
      }
      if (hasCard(list, id)) return updateCard(list, id, (card) => ({ ...card, question: content, ...switches }));
      return [{ messageId: id, question: content, answer: "", created_at: createdAt, isAnswerEnd: false, ...switches }, ...list];
    });

    // Early answers never run with the calculator on: its answer would lack the calculation.
    if (event.prefetch && !switches.enableCalculator) {
      this.options.earlyAnswers?.startPrefetchAnswer(target ?? id, question);
    }

    // Speech inside the window keeps the card open until its final text restarts the window.
    if (this.mergeWindowId && target) this.stopMergeTimer();
  }

  /** A final sentence of the main channel. */
  onSentenceEnd(event: SentenceEvent): void {
    if (this.ignoresRecognition()) return;
    const { id, content } = this.cutCache.accept(event.id, event.content, true);
    if (this.ended.has(id)) return;
    if (content === "") {
      this.closeAfterEmptyFinal(event.id);
      return;
    }
    if (this.spokenEcho(content, true) === "echo") {
      this.withdrawSentence(event.id);
      return;
    }

    const merged = this.mergeWindowId ?? this.openQuestionId;
    const cardId = merged ?? id;
    const question = merged ? joinSentences(this.accumulated.get(merged) ?? "", content) : content;
    this.accumulated.set(cardId, question);
    this.currentQuestion = question;
    this.pending = { id: cardId, text: question, rawId: event.id, rawText: event.content, final: true };
    if (question.length > standAloneLength) this.rememberQuestionText(question);

    const switches = this.options.toolSwitches();
    const createdAt = this.nowSeconds();
    this.options.updateMessages((list) => {
      const existing = hasCard(list, cardId) ? cardId : hasCard(list, id) ? id : null;
      if (existing) return updateCard(list, existing, (card) => ({ ...card, question, isQuestionEnd: false, ...switches }));
      return [{ messageId: cardId, question, answer: "", isQuestionEnd: false, created_at: createdAt, isAnswerEnd: false, ...switches }, ...list];
    });

    if (question.length > standAloneLength) this.scheduleQuestionEnd(cardId);
    else this.openQuestionId = cardId;
  }

  /**
   * A final sentence without text for the sentence the pending question last
   * heard: the card keeps what its last partial showed, and the merge window
   * restarts, so the question still ends by itself (a short text keeps
   * waiting for more speech, as any short final does).
   */
  private closeAfterEmptyFinal(rawId: string): void {
    const pending = this.pending;
    if (!pending || pending.rawId !== rawId || this.ended.has(pending.id)) return;
    pending.final = true;
    if (pending.text.length > standAloneLength) this.scheduleQuestionEnd(pending.id);
    else this.openQuestionId = pending.id;
  }

  private spokenEcho(content: string, final: boolean) {
    return spokenEcho(content, this.options.spokenTexts?.() ?? [], final);
  }

  /**
   * Takes back what a sentence showed before it turned out to repeat the
   * program's own reading (its first words were too short to tell): a card
   * the sentence started goes; a card it joined shows its own text again and
   * its merge window runs again.
   */
  private withdrawSentence(rawId: string): void {
    const pending = this.pending;
    if (!pending || pending.rawId !== rawId || pending.final || this.ended.has(pending.id)) return;
    const cardId = pending.id;
    const before = this.accumulated.get(cardId);
    if (before === undefined) {
      this.pending = null;
      this.options.updateMessages((list) => list.filter((card) => card.messageId !== cardId));
      return;
    }
    this.currentQuestion = before;
    this.pending = { id: cardId, text: before, rawId: cardId, rawText: before, final: true };
    this.options.updateMessages((list) => updateCard(list, cardId, (card) => ({ ...card, question: before })));
    if (before.length > standAloneLength) this.scheduleQuestionEnd(cardId);
    else this.openQuestionId = cardId;
  }

  /** (Re)starts the merge window of a card. */
  scheduleQuestionEnd(id: string): void {
    this.stopMergeTimer();
    this.mergeWindowId = id;
    this.openQuestionId = id;
    this.mergeTimer = setTimeout(() => {
      this.mergeTimer = null;
      this.finalizeQuestion(id);
    }, questionMergeWindowMs);
  }

  /** Ends a card's question (by default the one whose merge window is open); idempotent. */
  finalizeQuestion(id: string | null = this.mergeWindowId): void {
    if (!id || this.ended.has(id)) return;
    const text = this.pending?.id === id ? this.pending.text : (this.accumulated.get(id) ?? "");
    if (text.trim() === "") return;

    this.ended.add(id);
    this.options.earlyAnswers?.consumePrefetchAnswer(id, text);
    if (this.pending?.id === id) this.pending = null;
    this.stopMergeTimer();

    const switches = this.options.toolSwitches();
    this.options.updateMessages((list) => updateCard(list, id, (card) => ({ ...card, isQuestionEnd: true, ...switches })));

    const accumulated = this.accumulated.get(id) ?? "";
    if (accumulated.length > standAloneLength) this.rememberQuestionText(accumulated);
    if (this.openQuestionId === id) this.openQuestionId = null;
    if (this.mergeWindowId === id) this.mergeWindowId = null;
  }

  /** Ends the pending card at once (its button, or a sync viewer's `answer_now`); false when refused. */
  answerNow(id: string): boolean {
    if (!this.options.canAnswer()) return false;
    const pending = this.pending;
    if (!pending || pending.id !== id || pending.text.trim() === "" || this.ended.has(id)) return false;
    if (!pending.final) this.cutCache.commit(pending.rawId, pending.rawText);
    this.accumulated.set(id, pending.text);
    this.finalizeQuestion(id);
    return true;
  }

  /** Keeps a question for the echo test: first in the recent list, at most eight distinct texts. */
  rememberQuestionText(text: string): void {
    this.currentQuestion = text;
    if (codePointLength(normalizeForEcho(text)) < echoMinimumChars) return;
    if (this.recent[0] === text) return;
    this.recent = [text, ...this.recent.filter((known) => known !== text)].slice(0, recentQuestionLimit);
  }

  /** On a source change: forgets the open question and what was merged and heard; closes no question. */
  reset(): void {
    this.stopMergeTimer();
    this.mergeWindowId = null;
    this.openQuestionId = null;
    this.accumulated.clear();
    this.auxiliary = "";
    this.currentQuestion = "";
    this.recent = [];
    this.options.earlyAnswers?.clearPrefetchAnswers();
  }

  /** Stops the merge window (finish, unmount); the card stays as it is. */
  cancelMergeWindow(): void {
    this.stopMergeTimer();
    this.mergeWindowId = null;
  }

  dispose(): void {
    this.stopMergeTimer();
  }

  // --- auxiliary channel ---

  /** A final sentence of the auxiliary channel (system-audio mode only). */
  onAuxiliarySentenceEnd(event: Pick<SentenceEvent, "content">): void {
    if (this.ignoresRecognition()) return;
    if (this.options.sourceMode() !== QuestionSource.QuestionSourceSystemVolume) return;
    if (event.content === "") return;
    if (isEchoOfRecentText(event.content, [this.currentQuestion, ...this.recent])) return;
    if (this.spokenEcho(event.content, true) === "echo") return;
    this.auxiliary = joinSentences(this.auxiliary, event.content);
    if (this.auxiliary.length > standAloneLength) {
      const result = this.auxiliary;
      this.auxiliary = "";
      this.options.reportCandidateSpeech(result);
    }
  }

  /** Empties the auxiliary accumulator (a device switch of the auxiliary channel). */
  clearAuxiliary(): void {
    this.auxiliary = "";
  }

  // --- typed questions ---

  /**
   * A question typed into the session page: a new card whose question has
   * already ended, so it asks for its answer at once. In microphone mode
   * its role is left to the transcript listener. Returns false for blank text.
   */
  submitTypedQuestion(text: string): boolean {
    const question = text.trim();
    if (question === "") return false;
    const microphone = this.options.sourceMode() === QuestionSource.QuestionSourceMicrophone;
    const card: SessionMessage = {
      messageId: (this.options.newId ?? randomCardId)(),
      question,
      answer: "",
      created_at: this.nowSeconds(),
      isAnswerEnd: false,
      isQuestionEnd: true,
      ...this.options.toolSwitches(),
      ...(microphone ? { pending: true } : { role: MessageRole.MessageRoleInterviewer, pending: false }),
    };
    this.options.updateMessages((list) => [card, ...list]);
    if (microphone) this.typedTranscript = "";
    return true;
  }

  /**
   * A final sentence of the typed-question transcript listener (microphone
   * mode): the running transcript becomes the newest card's question, and
   * decides its role ("面试官", interviewer, in the text: the interviewer).
   */
  onTypedTranscriptSentenceEnd(event: Pick<SentenceEvent, "content">): void {
    if (this.typedTranscript === null || event.content === "") return;
    const transcript = joinSentences(this.typedTranscript, event.content);
    this.typedTranscript = transcript;
    const role = transcript.includes("面试官") ? MessageRole.MessageRoleInterviewer : MessageRole.MessageRoleCandidate;
    this.options.updateMessages((list) => {
      const [newest, ...rest] = list;
      return newest ? [{ ...newest, question: transcript, role, pending: false }, ...rest] : list;
    });
  }

  // --- helpers ---

  private ignoresRecognition(): boolean {
    if (this.options.isWrittenTest()) return true;
    const { paused, pausing } = this.options.pauseState();
    return paused && !pausing;
  }

  private stopMergeTimer(): void {
    if (this.mergeTimer !== null) clearTimeout(this.mergeTimer);
    this.mergeTimer = null;
  }

  private nowSeconds(): number {
    return Math.floor((this.options.now ?? Date.now)() / 1000);
  }
}
