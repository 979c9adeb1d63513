import { describe, expect, it } from "vitest";
import { displayedTranslationSegments, splitTranslationSegments, translationSegmentsFor } from "./translation-segments";
import { maxQueuedTranslations, TranslationStore, type RequestTranslationFn } from "./translation-store";
import { translationResultKey, type TranslationRequest, type TranslationResult } from "./translation-stream";

const sentence = (n: number) => `${"word ".repeat(20).trim()} number ${n}. `;

describe("segments", () => {
  it("splits after a sentence end once a segment spans 80 units, never inside code", () => {
    const text = `${sentence(1)}${sentence(2)}\`\`\`\n${"x. ".repeat(40)}\n\`\`\`\nShort. ${sentence(3)}`;
    const segments = splitTranslationSegments(text, true);
    expect(segments[0]).toBe(sentence(1).trim());
    expect(segments[1]).toBe(sentence(2).trim());
    expect(segments.some((s) => s.startsWith("```") && s.includes("x. x."))).toBe(true);
    expect(segments.join(" ").replace(/\s+/g, "")).toBe(text.replace(/\s+/g, ""));
  });

  it("forces a cut at whitespace after 2,800 units without sentence ends", () => {
    const segments = splitTranslationSegments("ab ".repeat(2000), true);
    expect(segments.length).toBe(3);
    expect(segments.every((s) => s.length <= 2801)).toBe(true);
  });

  it.each([
    { kind: "question" as const, length: 5000, segments: "several" },
    { kind: "question" as const, length: 3000, segments: 1 },
    { kind: "answer" as const, length: 20000, segments: 1 },
  ])("a $kind of $length code points gives $segments segment(s)", ({ kind, length, segments }) => {
    const text = sentence(0).repeat(Math.ceil(length / sentence(0).length)).slice(0, length);
    const got = translationSegmentsFor(kind, text, true);
    if (segments === "several") expect(got.length).toBeGreaterThan(1);
    else expect(got.length).toBe(segments);
  });

  it("nothing until complete, nothing for a blank text; the split form shows where only it has results", () => {
    expect(translationSegmentsFor("answer", "Hello", false)).toEqual([]);
    expect(translationSegmentsFor("answer", "   ", true)).toEqual([]);
    const question = `${sentence(1)}${sentence(2)}`;
    const parts = splitTranslationSegments(question, true);
    expect(displayedTranslationSegments("question", question, true, new Set([parts[1]!]))).toEqual([parts[1]]);
    expect(displayedTranslationSegments("question", question, true, new Set())).toEqual([question.trim()]);
  });
});

/** A request function the test answers by hand. */
function scriptedRequests() {
  const pending: { request: TranslationRequest; signal: AbortSignal; onResult: (r: TranslationResult) => void; resolve: () => void; reject: (e: Error) => void; done: boolean }[] = [];
  const fn: RequestTranslationFn = (request, signal, onResult) =>
    new Promise<void>((resolve, reject) => {
      const entry = { request, signal, onResult, resolve, reject: (e: Error) => ((entry.done = true), reject(e)), done: false };
      pending.push(entry);
      signal.addEventListener("abort", () => reject(new DOMException("aborted", "AbortError")));
    });
  /** Answers the oldest open request with a complete translation. */
  const answer = (text?: string) => {
    const next = pending.find((p) => !p.signal.aborted && !p.done)!;
    next.done = true;
    next.onResult({ record_id: next.request.record_id, kind: next.request.kind, source: next.request.source, language: "zh-CN", text: text ?? `译:${next.request.source}`, revision: next.request.translation_revision, complete: true });
    next.resolve();
  };
  return { fn, pending, answer };
}

async function settle() {
  for (let i = 0; i < 50; i++) await Promise.resolve();
}

function store(request: RequestTranslationFn, settings = { question_translation_language: "zh-CN", answer_translation_language: "zh-CN", translation_revision: 1 }) {
  const s = new TranslationStore({ recordId: 7, request });
  s.applySettings(settings);
  s.setActive(true);
  return s;
}

describe("TranslationStore", () => {
  it("translates each kind one at a time, in order, and stores results by key", async () => {
    const { fn, pending, answer } = scriptedRequests();
    const s = store(fn);
    s.request("question", "Q1");
    s.request("question", "Q2");
    s.request("answer", "A1");
    s.request("question", "Q1");
    await settle();
    expect(pending.map((p) => p.request.source)).toEqual(["Q1", "A1"]);
    expect(pending[0]!.request).toEqual({ record_id: 7, kind: "question", source: "Q1", translation_revision: 1 });
    answer();
    await settle();
    expect(pending.map((p) => p.request.source)).toEqual(["Q1", "A1", "Q2"]);
    expect(s.snapshot.results.get(translationResultKey("question", "zh-CN", "Q1"))?.text).toBe("译:Q1");
  });

  it("a full queue does not fail the 25th key: it waits for room and is translated, so nothing stays untranslated", async () => {
    const { fn, pending, answer } = scriptedRequests();
    const s = store(fn);
    for (let i = 0; i < maxQueuedTranslations + 6; i++) s.request("answer", `A${i}`);
    await settle();
    expect([s.queuedCount, s.waitingCount, s.snapshot.errors.size]).toEqual([maxQueuedTranslations, 6, 0]);
    for (let i = 0; i < maxQueuedTranslations + 6; i++) {
      answer();
      await settle();
    }
    expect(pending.map((p) => p.request.source)).toEqual(Array.from({ length: 30 }, (_, i) => `A${i}`));
    expect(s.snapshot.results.size).toBe(30);
    expect([s.queuedCount, s.waitingCount, s.snapshot.errors.size]).toEqual([0, 0, 0]);
  });

  it("a failure marks the key and its partial result failed and is never retried; a too long segment is refused", async () => {
    const { fn, pending } = scriptedRequests();
    const s = store(fn);
    s.request("answer", "A1");
    await settle();
    pending[0]!.onResult({ record_id: 7, kind: "answer", source: "A1", language: "zh-CN", text: "部分", complete: false });
    pending[0]!.reject(new Error("translation stream interrupted"));
    await settle();
    const key = translationResultKey("answer", "zh-CN", "A1");
    expect(s.snapshot.errors.has(key)).toBe(true);
    expect(s.snapshot.results.get(key)?.failed).toBe(true);
    s.request("answer", "A1");
    s.request("answer", "x".repeat(16001));
    await settle();
    expect(pending).toHaveLength(1);
    expect(s.snapshot.errors.has(translationResultKey("answer", "zh-CN", "x".repeat(16001)))).toBe(true);
  });

  it("a language change skips what was seen, aborts the running request of that kind, and ignores older revisions", async () => {
    const { fn, pending } = scriptedRequests();
    const s = store(fn);
    s.request("question", "Q1");
    s.request("answer", "A1");
    await settle();
    s.applySettings({ question_translation_language: "ja", answer_translation_language: "zh-CN", translation_revision: 2 });
    await settle();
    expect(pending[0]!.signal.aborted).toBe(true);
    expect(pending[1]!.signal.aborted).toBe(false);
    expect(s.isSkipped("question", "Q1")).toBe(true);
    expect(s.snapshot.errors.size).toBe(0);
    s.request("question", "Q1");
    await settle();
    expect(pending).toHaveLength(2);
    s.applySettings({ question_translation_language: "en", translation_revision: 1 });
    expect(s.snapshot.settings.question_translation_language).toBe("ja");
    // An absent revision counts as 0: older than 2.
    s.applySettings({ question_translation_language: "en" });
    expect(s.snapshot.settings.question_translation_language).toBe("ja");
  });

  it.each([
    { name: "newer settings with the same language: asked again with the new revision", refreshed: { question_translation_language: "zh-CN", translation_revision: 2 }, expected: "translated" },
    { name: "newer settings with another language: the refused segment is translated in it, the one seen with it is not", refreshed: { question_translation_language: "ja", translation_revision: 2 }, expected: "new language" },
    { name: "settings no newer than the request's: failed", refreshed: { question_translation_language: "zh-CN", translation_revision: 1 }, expected: "failed" },
    { name: "settings that cannot be read: failed", refreshed: null, expected: "failed" },
  ])("a refusal because the settings changed reads them once: $name", async ({ refreshed, expected }) => {
    const { fn, pending, answer } = scriptedRequests();
    let reads = 0;
    const s = new TranslationStore({
      recordId: 7,
      request: fn,
      refreshSettings: async () => {
        reads += 1;
        if (refreshed === null) throw new Error("offline");
        return refreshed;
      },
    });
    s.applySettings({ question_translation_language: "zh-CN", translation_revision: 1 });
    s.setActive(true);
    s.request("question", "Q1");
    s.request("question", "Q2");
    await settle();
    pending[0]!.reject(new Error("translation settings changed"));
    await settle();
    const key = translationResultKey("question", "zh-CN", "Q1");
    if (expected === "translated") {
      expect(pending.map((p) => [p.request.source, p.request.translation_revision])).toEqual([["Q1", 1], ["Q1", 2]]);
      answer();
      await settle();
      expect(s.snapshot.results.get(key)?.complete).toBe(true);
      // The next key of the chain goes out with the new revision and is not refused again.
      expect(pending.at(-1)!.request).toMatchObject({ source: "Q2", translation_revision: 2 });
    } else if (expected === "new language") {
      // Refused, the segment was asked for after the change: it belongs to the new settings.
      expect(pending.map((p) => [p.request.source, p.request.translation_revision])).toEqual([["Q1", 1], ["Q1", 2]]);
      expect(s.snapshot.errors.size).toBe(0);
      expect(s.isSkipped("question", "Q1")).toBe(false);
      // Q2 was seen before the page knew of the change, as everything seen before it.
      expect(s.isSkipped("question", "Q2")).toBe(true);
      const last = pending.at(-1)!;
      last.onResult({ record_id: 7, kind: "question", source: "Q1", language: "ja", text: "質問", revision: 2, complete: true });
      last.resolve();
      await settle();
      expect(s.snapshot.results.get(translationResultKey("question", "ja", "Q1"))?.text).toBe("質問");
      expect(pending).toHaveLength(2);
    } else {
      expect(s.snapshot.errors.has(key)).toBe(true);
      expect(pending.filter((p) => p.request.source === "Q1")).toHaveLength(1);
    }
    expect(reads).toBe(1);
    // Asking again with the newer revision and being refused again is a failure: no second read, no loop.
    if (expected === "translated") {
      pending.at(-1)!.reject(new Error("translation settings changed"));
      await settle();
      expect(reads).toBe(2);
      expect(s.snapshot.errors.has(translationResultKey("question", "zh-CN", "Q2"))).toBe(true);
    }
  });

  it("without a way to read the settings a refusal because they changed is a failure", async () => {
    const { fn, pending } = scriptedRequests();
    const s = store(fn);
    s.request("answer", "A1");
    await settle();
    pending[0]!.reject(new Error("translation settings changed"));
    await settle();
    expect(s.snapshot.errors.has(translationResultKey("answer", "zh-CN", "A1"))).toBe(true);
    expect(pending).toHaveLength(1);
  });

  it("requests nothing while inactive or as a viewer; a viewer takes results from the sync connection in the current language", async () => {
    const { fn, pending } = scriptedRequests();
    const viewer = new TranslationStore({ recordId: 7, viewer: true, request: fn });
    viewer.applySettings({ answer_translation_language: "zh-CN" });
    viewer.setActive(true);
    viewer.request("answer", "A1");
    const result = { record_id: 7, kind: "answer", source: "A1", language: "zh-CN", text: "译", revision: 0 };
    viewer.handleUpdate({ recordId: 7, type: "translation", content: result });
    viewer.handleUpdate({ recordId: 7, type: "translation", content: { ...result, source: "A2", language: "ja" } });
    viewer.handleUpdate({ recordId: 8, type: "translation", content: { ...result, source: "A3" } });
    viewer.handleUpdate({ recordId: 7, type: "translation_settings", content: { answer_translation_language: "ja", translation_revision: 1 } });
    await settle();
    expect(pending).toEqual([]);
    expect([...viewer.snapshot.results.keys()]).toEqual([translationResultKey("answer", "zh-CN", "A1")]);
    expect(viewer.snapshot.settings.answer_translation_language).toBe("ja");
  });

  it("a pause aborts the running translation and asks for nothing; the resume asks again for what it cut short or kept back", async () => {
    const { fn, pending, answer } = scriptedRequests();
    const s = store(fn);
    s.request("question", "Q1");
    s.request("question", "Q2");
    await settle();
    pending[0]!.onResult({ record_id: 7, kind: "question", source: "Q1", language: "zh-CN", text: "部", revision: 1, complete: false });
    s.setActive(false);
    s.request("answer", "A1");
    await settle();
    expect(pending[0]!.signal.aborted).toBe(true);
    // Q2 waited behind Q1 and A1 completed during the pause: none of them went out.
    expect(pending.map((p) => p.request.source)).toEqual(["Q1"]);
    expect([s.queuedCount, s.snapshot.errors.size]).toEqual([0, 0]);

    s.setActive(true);
    await settle();
    expect(pending.slice(1).map((p) => p.request.source)).toEqual(["Q1", "A1"]);
    for (let i = 0; i < 3; i++) {
      answer();
      await settle();
    }
    expect(pending.slice(1).map((p) => p.request.source)).toEqual(["Q1", "A1", "Q2"]);
    for (const [kind, source] of [["question", "Q1"], ["question", "Q2"], ["answer", "A1"]] as const) {
      expect(s.snapshot.results.get(translationResultKey(kind, "zh-CN", source))).toMatchObject({ text: `译:${source}`, complete: true });
    }
    expect(s.snapshot.errors.size).toBe(0);
  });

  it("a resume before the aborted request has settled asks for it again once it has", async () => {
    let release: (() => void) | null = null;
    const asked: string[] = [];
    const fn: RequestTranslationFn = (request, signal, onResult) =>
      new Promise<void>((resolve, reject) => {
        asked.push(request.source);
        if (asked.length === 1) {
          // The first request's abort settles only when the test lets it.
          signal.addEventListener("abort", () => (release = () => reject(new DOMException("aborted", "AbortError"))));
          return;
        }
        onResult({ ...request, record_id: 7, language: "zh-CN", text: "译", revision: request.translation_revision, complete: true });
        resolve();
      });
    const s = store(fn);
    s.request("question", "Q1");
    await settle();
    s.setActive(false);
    s.setActive(true);
    await settle();
    expect(asked).toEqual(["Q1"]);
    release!();
    await settle();
    expect(asked).toEqual(["Q1", "Q1"]);
    expect(s.snapshot.results.get(translationResultKey("question", "zh-CN", "Q1"))?.complete).toBe(true);
  });

  it("a loaded record brings its settings and stored translations, and its stored details are not translated again", async () => {
    const { fn, pending } = scriptedRequests();
    const s = new TranslationStore({ recordId: 7, request: fn });
    s.setActive(true);
    s.applyRecord({
      info: { question_translation_language: "zh-CN", answer_translation_language: "", translation_revision: 3 },
      translations: [{ record_id: 7, kind: "question", source: "Old question", language: "zh-CN", text: "旧问题", revision: 3 }, { record_id: 9, kind: "question", source: "x", language: "zh-CN", text: "y" }],
      details: [{ question: "Old question", answer: "Old answer" }, { question: "Untranslated old", answer: "" }],
    });
    s.request("question", "Untranslated old");
    s.request("question", "Old question");
    s.request("question", "New question");
    await settle();
    expect(pending.map((p) => p.request.source)).toEqual(["New question"]);
    expect(pending[0]!.request.translation_revision).toBe(3);
    expect(s.snapshot.results.get(translationResultKey("question", "zh-CN", "Old question"))?.complete).toBe(true);
    expect(s.snapshot.results.size).toBe(1);
  });
});
