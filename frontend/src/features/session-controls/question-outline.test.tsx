import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { I18nextProvider } from "react-i18next";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createUiI18n } from "@/i18n";
import { QuestionOutline, type QuestionOutlineProps } from "./question-outline";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const cards = [
  { messageId: "c3", question: "Newest question?" },
  { messageId: "c2", question: "" },
  { messageId: "c1", question: "<p>x</p>", questionIsHtml: true, images: ["a"] },
];

function setup(overrides: Partial<QuestionOutlineProps> = {}) {
  const elements = new Map(cards.map((c) => [c.messageId, document.createElement("article")]));
  const scrolled: string[] = [];
  for (const [id, element] of elements) element.scrollIntoView = () => void scrolled.push(id);
  const suspendAnchor = vi.fn();
  const props: QuestionOutlineProps = {
    cards,
    oldestFirst: false,
    isWrittenTest: false,
    narrow: false,
    container: null,
    getCardElement: (id) => elements.get(id),
    suspendAnchor,
    ...overrides,
  };
  const view = render(
    <I18nextProvider i18n={createUiI18n({ language: "en" })}>
      <QuestionOutline {...props} />
    </I18nextProvider>,
  );
  return { view, scrolled, suspendAnchor };
}

const entries = () => screen.queryAllByRole("button", { name: /^Go to question/ });

describe("QuestionOutline", () => {
  beforeEach(() => vi.useFakeTimers());

  it("numbers the entries in asking order and shows their texts", () => {
    setup();
    expect(entries().map((e) => [e.getAttribute("aria-label"), e.querySelector("[data-slot=question-outline-text]")?.textContent])).toEqual([
      ["Go to question 3", "Newest question?"],
      ["Go to question 2", "No content"],
      ["Go to question 1", "Image message (1)"],
    ]);
    expect(screen.getByText("3 questions in total")).toBeTruthy();
  });

  it("numbers an oldest-first list from the top and titles a written test's outline", () => {
    setup({ oldestFirst: true, isWrittenTest: true });
    expect(entries().map((e) => e.getAttribute("aria-label"))).toEqual(["Go to question 1", "Go to question 2", "Go to question 3"]);
    expect(screen.getByRole("heading", { name: "Written test questions" })).toBeTruthy();
  });

  it("says so when there are no cards", () => {
    setup({ cards: [] });
    expect(screen.getByText("No questions yet")).toBeTruthy();
  });

  it("on a wide layout jumps at once with anchoring suspended for a second, and collapses to the tab", () => {
    const { scrolled, suspendAnchor } = setup();
    fireEvent.click(entries()[1]!);
    expect(suspendAnchor).toHaveBeenCalledWith(1000);
    expect(scrolled).toEqual(["c2"]);
    fireEvent.click(screen.getByRole("button", { name: "Hide the question list" }));
    expect(entries()).toHaveLength(0);
    fireEvent.click(screen.getByRole("button", { name: "Question list" }));
    expect(entries()).toHaveLength(3);
  });

  it("on the narrow layout starts closed, closes before the jump and scrolls 300 ms later", () => {
    const { scrolled, suspendAnchor } = setup({ narrow: true });
    expect(entries()).toHaveLength(0);
    fireEvent.click(screen.getByRole("button", { name: "Question list" }));
    fireEvent.click(entries()[0]!);
    expect(entries()).toHaveLength(0);
    act(() => void vi.advanceTimersByTime(299));
    expect(scrolled).toEqual([]);
    act(() => void vi.advanceTimersByTime(1));
    expect(scrolled).toEqual(["c3"]);
    expect(suspendAnchor).toHaveBeenCalledWith(1000);
  });

  it("opens again when the layout becomes wide", () => {
    const { view } = setup({ narrow: true });
    expect(entries()).toHaveLength(0);
    view.rerender(
      <I18nextProvider i18n={createUiI18n({ language: "en" })}>
        <QuestionOutline cards={cards} oldestFirst={false} isWrittenTest={false} narrow={false} container={null} getCardElement={() => null} suspendAnchor={() => {}} />
      </I18nextProvider>,
    );
    expect(entries()).toHaveLength(3);
  });
});
