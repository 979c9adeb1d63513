import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { QuestionSource } from "@/services/service-enums";
import { QuestionDetector, questionMergeWindowMs, type QuestionDetectorOptions } from "./question-detector";
import type { SessionMessage } from "./session-message";

/** One timed step of a scenario: at `at` ms do something, or check the cards. */
type Step =
  | { at: number; partial: [id: string, text: string, prefetch?: boolean] }
  | { at: number; final: [id: string, text: string] }
  | { at: number; answerNow: string; accepted: boolean }
  | { at: number; aux: string }
  | { at: number; expect: [id: string, question: string, ended: boolean][] };

interface Harness {
  detector: QuestionDetector;
  cards: () => SessionMessage[];
  reports: string[];
  started: [string, string][];
  consumed: [string, string][];
  state: { writtenTest: boolean; paused: boolean; pausing: boolean; canAnswer: boolean; calculator: boolean; webSearch: boolean; source: QuestionSource };
}

function harness(overrides: Partial<QuestionDetectorOptions> = {}): Harness {
  let list: SessionMessage[] = [];
  const h: Harness = {
    detector: null as unknown as QuestionDetector,
    cards: () => list,
    reports: [],
    started: [],
    consumed: [],
    state: { writtenTest: false, paused: false, pausing: false, canAnswer: true, calculator: false, webSearch: false, source: QuestionSource.QuestionSourceSystemVolume },
  };
  h.detector = new QuestionDetector({
    updateMessages: (update) => {
      list = update(list);
    },
    toolSwitches: () => ({ enableWebSearch: h.state.webSearch, enableCalculator: h.state.calculator }),
    isWrittenTest: () => h.state.writtenTest,
    pauseState: () => ({ paused: h.state.paused, pausing: h.state.pausing }),
    canAnswer: () => h.state.canAnswer,
    sourceMode: () => h.state.source,
    reportCandidateSpeech: (result) => h.reports.push(result),
    earlyAnswers: {
      startPrefetchAnswer: (id, text) => void h.started.push([id, text]),
      consumePrefetchAnswer: (id, text) => {
        h.consumed.push([id, text]);
        return false;
      },
      clearPrefetchAnswers: () => {},
    },
    now: () => Date.now(),
    newId: () => "typed-1",
    ...overrides,
  });
  return h;
}

function summary(cards: SessionMessage[]): [string, string, boolean][] {
  return cards.map((card) => [card.messageId, card.question, card.isQuestionEnd === true]);
}

/** Plays a scenario on fake timers; every step runs at its time, checks compare all cards (newest first). */
function play(h: Harness, steps: Step[]): void {
  let now = 0;
  for (const step of steps) {
    vi.advanceTimersByTime(step.at - now);
    now = step.at;
    if ("partial" in step) h.detector.onSentence({ id: step.partial[0], content: step.partial[1], ...(step.partial[2] ? { prefetch: true } : {}) });
    else if ("final" in step) h.detector.onSentenceEnd({ id: step.final[0], content: step.final[1] });
    else if ("answerNow" in step) expect(h.detector.answerNow(step.answerNow), `answerNow at ${step.at}`).toBe(step.accepted);
    else if ("aux" in step) h.detector.onAuxiliarySentenceEnd({ content: step.aux });
    else expect(summary(h.cards()), `cards at ${step.at} ms`).toEqual(step.expect);
  }
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date("2025-01-01T00:00:00Z"));
});
afterEach(() => vi.useRealTimers());

const scenarios: { name: string; steps: Step[] }[] = [
  {
    name: "two finals 300 ms apart become one card, ended 500 ms after the second, joined with a space",
    steps: [
      { at: 0, final: ["s_0", "Tell me about"] },
      { at: 300, final: ["s_1", "your last project."] },
      { at: 780, expect: [["s_0", "Tell me about your last project.", false]] },
      { at: 820, expect: [["s_0", "Tell me about your last project.", true]] },
    ],
  },
  {
    name: "a partial 400 ms after a final stops the window until its final arrives and 500 ms pass",
    steps: [
      { at: 0, final: ["s_0", "What is"] },
      { at: 400, partial: ["s_1", "a clo"] },
      { at: 450, expect: [["s_0", "What is a clo", false]] },
      { at: 3000, expect: [["s_0", "What is a clo", false]] },
      { at: 3000, final: ["s_1", "a closure?"] },
      { at: 3480, expect: [["s_0", "What is a closure?", false]] },
      { at: 3520, expect: [["s_0", "What is a closure?", true]] },
    ],
  },
  {
    name: "a short final starts no window and the next sentence joins the same card",
    steps: [
      { at: 0, final: ["s_0", "OK"] },
      { at: 10_000, expect: [["s_0", "OK", false]] },
      { at: 10_000, partial: ["s_1", "tell me"] },
      { at: 10_200, final: ["s_1", "tell me more"] },
      { at: 10_680, expect: [["s_0", "OK tell me more", false]] },
      { at: 10_720, expect: [["s_0", "OK tell me more", true]] },
    ],
  },
  {
    name: "answer-now cuts a growing partial; later words of the same sentence open a new card",
    steps: [
      { at: 0, partial: ["s_0", "What is"] },
      { at: 200, partial: ["s_0", "What is a"] },
      { at: 250, answerNow: "s_0", accepted: true },
      { at: 250, expect: [["s_0", "What is a", true]] },
      { at: 400, partial: ["s_0", "What is a clo"] },
      { at: 600, final: ["s_0", "What is a closure?"] },
      { at: 1080, expect: [["s_0:after:1", "closure?", false], ["s_0", "What is a", true]] },
      { at: 1120, expect: [["s_0:after:1", "closure?", true], ["s_0", "What is a", true]] },
    ],
  },
  {
    name: "an empty final for the pending question restarts the window, so the card ends by itself",
    steps: [
      { at: 0, final: ["s_0", "Tell me about yourself"] },
      { at: 300, partial: ["s_1", "and your"] },
      { at: 600, final: ["s_1", ""] },
      { at: 1080, expect: [["s_0", "Tell me about yourself and your", false]] },
      { at: 1120, expect: [["s_0", "Tell me about yourself and your", true]] },
    ],
  },
  {
    name: "an empty final of a first partial closes that card too",
    steps: [
      { at: 0, partial: ["s_0", "How are hash maps built"] },
      { at: 100, final: ["s_0", ""] },
      { at: 580, expect: [["s_0", "How are hash maps built", false]] },
      { at: 620, expect: [["s_0", "How are hash maps built", true]] },
    ],
  },
  {
    name: "a new sentence after an ended question starts a new card on top",
    steps: [
      { at: 0, final: ["s_0", "First question?"] },
      { at: 700, final: ["s_1", "Second question?"] },
      { at: 1180, expect: [["s_1", "Second question?", false], ["s_0", "First question?", true]] },
      { at: 1220, expect: [["s_1", "Second question?", true], ["s_0", "First question?", true]] },
      { at: 1300, partial: ["s_1", "late revision"] },
      { at: 1300, expect: [["s_1", "Second question?", true], ["s_0", "First question?", true]] },
    ],
  },
  {
    name: "sentences in Chinese are joined without a space",
    steps: [
      { at: 0, final: ["s_0", "请介绍一下"] },
      { at: 200, final: ["s_1", "你的项目。"] },
      { at: 750, expect: [["s_0", "请介绍一下你的项目。", true]] },
    ],
  },
];

describe("question detection on the main channel", () => {
  for (const { name, steps } of scenarios) {
    it(name, () => play(harness(), steps));
  }

  it("answer-now is refused when the record cannot answer, for another card, for an ended card", () => {
    const h = harness();
    h.detector.onSentence({ id: "s_0", content: "What is Redis" });
    h.state.canAnswer = false;
    expect(h.detector.answerNow("s_0")).toBe(false);
    h.state.canAnswer = true;
    expect(h.detector.answerNow("other")).toBe(false);
    expect(h.detector.answerNow("s_0")).toBe(true);
    expect(h.detector.answerNow("s_0")).toBe(false);
    // A late timer or a pause completion on an ended question changes nothing.
    h.detector.finalizeQuestion("s_0");
    expect(h.consumed).toEqual([["s_0", "What is Redis"]]);
  });

  it("answer-now after a final commits no cut: the next sentence is a fresh card", () => {
    const h = harness();
    play(h, [
      { at: 0, final: ["s_0", "What is Redis?"] },
      { at: 100, answerNow: "s_0", accepted: true },
      { at: 200, partial: ["s_1", "And Kafka?"] },
      { at: 200, expect: [["s_1", "And Kafka?", false], ["s_0", "What is Redis?", true]] },
    ]);
  });

  it("ignores everything for written tests and while paused, but not while the pause completes", () => {
    const h = harness();
    h.state.writtenTest = true;
    h.detector.onSentenceEnd({ id: "s_0", content: "Question one?" });
    h.state.writtenTest = false;
    h.state.paused = true;
    h.detector.onSentenceEnd({ id: "s_1", content: "Question two?" });
    expect(h.cards()).toEqual([]);
    h.state.pausing = true;
    h.detector.onSentenceEnd({ id: "s_2", content: "Question three?" });
    expect(summary(h.cards())).toEqual([["s_2", "Question three?", false]]);
  });

  it("copies the tool switches into the card as it grows and when it ends", () => {
    const h = harness();
    h.detector.onSentenceEnd({ id: "s_0", content: "Search for the latest Node release" });
    expect(h.cards()[0]).toMatchObject({ enableWebSearch: false, enableCalculator: false, isAnswerEnd: false, created_at: 1735689600 });
    h.state.webSearch = true;
    vi.advanceTimersByTime(questionMergeWindowMs + 10);
    expect(h.cards()[0]).toMatchObject({ enableWebSearch: true, isQuestionEnd: true });
    expect(h.cards()[0]!.role).toBeUndefined();
  });

  it("starts early answers for stable partials of the card they belong to, never with the calculator on", () => {
    const h = harness();
    h.detector.onSentenceEnd({ id: "s_0", content: "Tell me" });
    h.detector.onSentence({ id: "s_1", content: "about Redis", prefetch: true });
    expect(h.started).toEqual([["s_0", "Tell me about Redis"]]);
    h.state.calculator = true;
    h.detector.onSentence({ id: "s_1", content: "about Redis streams", prefetch: true });
    expect(h.started).toHaveLength(1);
  });

  it("hands the ended question's text to the early answers", () => {
    const h = harness();
    play(h, [
      { at: 0, partial: ["s_0", "What is Redis", true] },
      { at: 100, final: ["s_0", "What is Redis?"] },
      { at: 650, expect: [["s_0", "What is Redis?", true]] },
    ]);
    expect(h.consumed).toEqual([["s_0", "What is Redis?"]]);
  });

  it("publishes the pending question for sync viewers", () => {
    const h = harness();
    expect(h.detector.pendingSnapshot()).toEqual({ id: "", text: "", canAnswer: false });
    h.detector.onSentence({ id: "s_0", content: "What is" });
    expect(h.detector.pendingSnapshot()).toEqual({ id: "s_0", text: "What is", canAnswer: true });
    h.state.paused = true;
    h.state.canAnswer = false;
    expect(h.detector.pendingSnapshot().canAnswer).toBe(false);
  });

  it("keeps at most eight distinct recent questions, newest first", () => {
    const h = harness();
    for (let i = 0; i < 10; i++) h.detector.rememberQuestionText(`Question number ${i}`);
    h.detector.rememberQuestionText("Question number 5");
    h.detector.rememberQuestionText("ok?");
    expect(h.detector.recentQuestions).toEqual(["Question number 5", "Question number 9", "Question number 8", "Question number 7", "Question number 6", "Question number 4", "Question number 3", "Question number 2"]);
    expect(h.detector.currentQuestionText).toBe("ok?");
  });

  it("reset forgets the open question and what was heard, and closes nothing", () => {
    const h = harness();
    h.detector.onSentenceEnd({ id: "s_0", content: "Tell me about your last project?" });
    h.detector.reset();
    vi.advanceTimersByTime(2000);
    expect(summary(h.cards())).toEqual([["s_0", "Tell me about your last project?", false]]);
    expect(h.detector.recentQuestions).toEqual([]);
    h.detector.onSentenceEnd({ id: "s_1", content: "Next question?" });
    expect(h.cards()).toHaveLength(2);
  });
});

describe("the program's own voice, read aloud and heard back", () => {
  const reading = "A hash map stores values by key. Lookups take constant time on average.";
  const spokenHarness = (texts: string[] = [reading]) => harness({ spokenTexts: () => texts });

  const voiceScenarios: { name: string; steps: Step[] }[] = [
    {
      name: "the reading's sentences make no card, and a real question asked meanwhile still makes one",
      steps: [
        { at: 0, partial: ["s_0", "A hash map stores"] },
        { at: 200, final: ["s_0", "A hash map stores values by key."] },
        { at: 300, partial: ["s_1", "Lookups take"] },
        { at: 800, expect: [] },
        { at: 900, partial: ["s_2", "What is a"] },
        { at: 1000, final: ["s_2", "What is a closure?"] },
        { at: 1100, final: ["s_1", "Lookups take constant time on average."] },
        { at: 1480, expect: [["s_2", "What is a closure?", false]] },
        { at: 1520, expect: [["s_2", "What is a closure?", true]] },
      ],
    },
    {
      name: "a card started by a first word the recogniser then rewrites goes once the sentence turns out to be the reading",
      steps: [
        { at: 0, partial: ["s_0", "Hey"] },
        { at: 0, expect: [["s_0", "Hey", false]] },
        { at: 100, partial: ["s_0", "Lookups take constant"] },
        { at: 100, expect: [] },
        { at: 300, final: ["s_0", "Lookups take constant time"] },
        { at: 2000, expect: [] },
      ],
    },
    {
      name: "a partial too short to tell waits for its next words",
      steps: [
        { at: 0, partial: ["s_0", "Lo"] },
        { at: 0, expect: [] },
        { at: 100, partial: ["s_0", "Lots of keys collide?"] },
        { at: 100, expect: [["s_0", "Lots of keys collide?", false]] },
      ],
    },
    {
      name: "the reading heard after a question's first sentence leaves that card as it was, and it still ends",
      steps: [
        { at: 0, final: ["s_0", "Explain how you would"] },
        { at: 200, partial: ["s_1", "Hey"] },
        { at: 250, expect: [["s_0", "Explain how you would Hey", false]] },
        { at: 300, partial: ["s_1", "a hash map stores values"] },
        { at: 300, expect: [["s_0", "Explain how you would", false]] },
        { at: 400, final: ["s_1", "A hash map stores values by key."] },
        { at: 780, expect: [["s_0", "Explain how you would", false]] },
        { at: 820, expect: [["s_0", "Explain how you would", true]] },
      ],
    },
  ];
  for (const { name, steps } of voiceScenarios) {
    it(name, () => play(spokenHarness(), steps));
  }

  it("the same sentence is a question when nothing was read aloud", () => {
    play(spokenHarness([]), [
      { at: 0, final: ["s_0", "A hash map stores values by key."] },
      { at: 520, expect: [["s_0", "A hash map stores values by key.", true]] },
    ]);
  });

  it("the reading heard by the candidate's microphone is not reported as the candidate's speech", () => {
    const h = spokenHarness();
    h.detector.onAuxiliarySentenceEnd({ content: "lookups take constant time on average" });
    expect(h.reports).toEqual([]);
    h.detector.onAuxiliarySentenceEnd({ content: "I would use a hash map" });
    expect(h.reports).toEqual(["I would use a hash map"]);
  });
});

describe("the auxiliary channel", () => {
  it("drops echoes of the interviewer, accumulates short speech and reports the rest", () => {
    const h = harness();
    play(h, [{ at: 0, final: ["s_0", "Tell me about your last project?"] }]);
    h.detector.onAuxiliarySentenceEnd({ content: "tell me about your last project" });
    h.detector.onAuxiliarySentenceEnd({ content: "yes" });
    expect(h.reports).toEqual([]);
    expect(h.detector.auxiliaryText).toBe("yes");
    h.detector.onAuxiliarySentenceEnd({ content: "I built a search engine." });
    expect(h.reports).toEqual(["yes I built a search engine."]);
    expect(h.detector.auxiliaryText).toBe("");
  });

  it("also drops echoes of earlier questions, and reports nothing in microphone mode", () => {
    const h = harness();
    h.detector.rememberQuestionText("What is a closure in JavaScript?");
    h.detector.rememberQuestionText("How does garbage collection work?");
    h.detector.onAuxiliarySentenceEnd({ content: "a closure in javascript" });
    expect(h.reports).toEqual([]);
    h.state.source = QuestionSource.QuestionSourceMicrophone;
    h.detector.onAuxiliarySentenceEnd({ content: "Something else entirely" });
    expect(h.reports).toEqual([]);
  });
});

describe("typed questions", () => {
  it("in system-audio mode: an interviewer card that has ended and asks at once", () => {
    const h = harness();
    expect(h.detector.submitTypedQuestion("   ")).toBe(false);
    expect(h.detector.submitTypedQuestion("  How do I center a <div>?  ")).toBe(true);
    expect(h.cards()[0]).toEqual({
      messageId: "typed-1",
      question: "How do I center a <div>?",
      answer: "",
      created_at: 1735689600,
      isAnswerEnd: false,
      isQuestionEnd: true,
      enableWebSearch: false,
      enableCalculator: false,
      role: 1,
      pending: false,
    });
  });

  it("in microphone mode: undecided until the transcript listener decides the role", () => {
    const h = harness();
    h.state.source = QuestionSource.QuestionSourceMicrophone;
    h.detector.submitTypedQuestion("Explain sharding");
    expect(h.cards()[0]).toMatchObject({ pending: true, isQuestionEnd: true });
    expect(h.cards()[0]!.role).toBeUndefined();
    h.detector.onTypedTranscriptSentenceEnd({ content: "面试官说" });
    expect(h.cards()[0]).toMatchObject({ question: "面试官说", role: 1, pending: false });
  });
});
