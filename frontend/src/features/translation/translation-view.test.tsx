import { act, render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { TranslatedSlot } from "@/features/answers/translation-slot";
import { TranslationProvider } from "./translation-view";
import { translationUpdateEvent, type RequestTranslationFn } from "./translation-store";
import type { TranslationResult } from "./translation-stream";

const record = { info: { question_translation_language: "zh-CN", answer_translation_language: "zh-CN", translation_revision: 1 }, translations: [], details: [] };

function controlled() {
  const open: { onResult: (r: TranslationResult) => void; resolve: () => void; reject: (e: Error) => void; source: string }[] = [];
  const request: RequestTranslationFn = (req, _signal, onResult) =>
    new Promise((resolve, reject) => open.push({ onResult, resolve, reject, source: req.source }));
  return { request, open };
}

function Card({ question, answer, answerComplete }: { question: string; answer: string; answerComplete: boolean }) {
  return (
    <>
      <TranslatedSlot kind="question" text={question} complete eligible>
        <p>{question}</p>
      </TranslatedSlot>
      <TranslatedSlot kind="answer" text={answer} complete={answerComplete} eligible>
        <p>{answer}</p>
      </TranslatedSlot>
    </>
  );
}

async function flush() {
  await act(async () => {
    for (let i = 0; i < 10; i++) await Promise.resolve();
  });
}

describe("TranslatedBlock", () => {
  it("shows the translation beside the original while it streams, the waiting texts before, and the failure", async () => {
    const { request, open } = controlled();
    const view = render(
      <TranslationProvider record={record} recordId={7} active request={request}>
        <Card question="What is a hash map?" answer="A map" answerComplete={false} />
      </TranslationProvider>,
    );
    await flush();
    expect(screen.getAllByText("Original")).toHaveLength(2);
    expect(screen.getByText("Translating…")).toBeTruthy();
    expect(screen.getByText("The translation follows when the answer is complete.")).toBeTruthy();
    expect(open.map((o) => o.source)).toEqual(["What is a hash map?"]);
    await act(async () => open[0]!.onResult({ record_id: 7, kind: "question", source: "What is a hash map?", text: "什么是", language: "zh-CN", revision: 1, complete: false }));
    expect(screen.getByTestId("translation-question").textContent).toContain("什么是");
    expect(screen.getAllByText("Translation (Chinese (Simplified))")).toHaveLength(2);

    view.rerender(
      <TranslationProvider record={record} recordId={7} active request={request}>
        <Card question="What is a hash map?" answer="A map" answerComplete />
      </TranslationProvider>,
    );
    await flush();
    expect(open.map((o) => o.source)).toEqual(["What is a hash map?", "A map"]);
    await act(async () => open[1]!.reject(new Error("translation stream interrupted")));
    await flush();
    expect(screen.getByTestId("translation-answer").textContent).toContain("Translation failed");
  });

  it("a viewer shows the translations the sync connection relays and requests none", async () => {
    const { request, open } = controlled();
    render(
      <TranslationProvider record={record} recordId={7} active={false} viewer request={request}>
        <Card question="What is a hash map?" answer="" answerComplete={false} />
      </TranslationProvider>,
    );
    await flush();
    act(() => {
      window.dispatchEvent(
        new CustomEvent(translationUpdateEvent, {
          detail: { recordId: 7, type: "translation", content: { record_id: 7, kind: "question", source: "What is a hash map?", text: "什么是哈希表？", language: "zh-CN", revision: 1 } },
        }),
      );
    });
    expect(screen.getByTestId("translation-question").textContent).toContain("什么是哈希表？");
    expect(open).toEqual([]);
  });

  it("the translation takes the text size of its original", async () => {
    const stored = { ...record, translations: [{ record_id: 7, kind: "answer", source: "A hash map stores pairs.", text: "哈希表存储键值对。", language: "zh-CN", revision: 1 }] };
    render(
      <TranslationProvider record={stored} recordId={7} active={false} viewer request={controlled().request}>
        <TranslatedSlot kind="answer" text="A hash map stores pairs." complete eligible fontSizePx={20}>
          <p>A hash map stores pairs.</p>
        </TranslatedSlot>
      </TranslationProvider>,
    );
    await flush();
    const translation = screen.getByTestId("translation-answer");
    expect(translation.textContent).toContain("哈希表存储键值对。");
    expect(translation.querySelector<HTMLElement>('[style*="font-size"]')?.style.fontSize).toBe("20px");
  });

  it("without a language or results only the original shows", async () => {
    render(
      <TranslationProvider record={{ info: {} }} recordId={7} active request={controlled().request}>
        <Card question="Plain" answer="Text" answerComplete />
      </TranslationProvider>,
    );
    await flush();
    expect(screen.queryByText("Original")).toBeNull();
    expect(screen.getByText("Plain")).toBeTruthy();
  });
});
