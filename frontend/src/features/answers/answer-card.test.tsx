// Answer cards on a session page in miniature: question detection closes the
// cards, the cards stream their answers from the stand-in over real HTTP and
// render them as Markdown.
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { useCallback, useState } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { resetAuthTokenStoreForTests, saveAuthToken } from "@/services/auth-token-store";
import { CopilotMode, QuestionSource, type MessageRole } from "@/services/service-enums";
import type { QuestionDetector } from "@/features/questions/question-detector";
import type { SessionMessage } from "@/features/questions/session-message";
import { useQuestionDetection } from "@/features/questions/use-question-detection";
import { AnswerCard } from "./answer-card";
import { usePrefetchAnswers, useStreamPatchQueue } from "./hooks";
import { standinForFile, waitUntil } from "./testing/standin-process";

const standin = standinForFile(async (running) => {
  await running.control("PUT", "/copilot/question/settings", { pieceDelayMs: 1, pieceChars: 40 });
  await saveAuthToken(await running.signIn());
});
afterEach(() => resetAuthTokenStoreForTests());

interface HarnessProps {
  initial?: SessionMessage[];
  onDetector?: (detector: QuestionDetector) => void;
  sessionEnded?: boolean;
  /** The fetch the cards use (to see requests as they leave). */
  fetch?: typeof fetch;
}

function SessionHarness({ initial = [], onDetector, sessionEnded = false, fetch: fetchImpl }: HarnessProps) {
  const [messages, setMessages] = useState<SessionMessage[]>(initial);
  const patches = useStreamPatchQueue(setMessages);
  const onRoleChange = useCallback((id: string, role: MessageRole) => setMessages((list) => list.map((m) => (m.messageId === id ? { ...m, role } : m))), []);
  const prefetch = usePrefetchAnswers({
    apply: setMessages,
    onRoleChange,
    queueStreamPatch: patches.queueStreamPatch,
    webSearch: false,
    calculator: false,
    sourceMode: QuestionSource.QuestionSourceSystemVolume,
    recordId: 7,
    writtenTest: false,
  });
  const detector = useQuestionDetection({
    updateMessages: setMessages,
    toolSwitches: () => ({ enableWebSearch: false, enableCalculator: false }),
    isWrittenTest: () => false,
    pauseState: () => ({ paused: false, pausing: false }),
    canAnswer: () => !sessionEnded,
    sourceMode: () => QuestionSource.QuestionSourceSystemVolume,
    reportCandidateSpeech: () => {},
    earlyAnswers: prefetch,
  });
  onDetector?.(detector);
  const pendingId = detector.pendingQuestion?.id;
  return (
    <div>
      {messages.map((message) => (
        <AnswerCard
          key={message.messageId}
          message={message}
          recordId={7}
          mediaSource={QuestionSource.QuestionSourceSystemVolume}
          copilotMode={CopilotMode.CopilotModeVerbose}
          sessionEnded={sessionEnded}
          onAnswer={patches.applyAnswerChunk}
          onAnswerEnd={patches.onAnswerEnd}
          onRoleChange={onRoleChange}
          {...(message.messageId === pendingId ? { onAnswerImmediately: (id: string) => void detector.answerNow(id) } : {})}
          transport={{ baseUrl: standin.url, ...(fetchImpl ? { fetch: fetchImpl } : {}) }}
        />
      ))}
    </div>
  );
}

const card = (id: string) => document.querySelector<HTMLElement>(`[data-message-id="${id}"]`);
const requests = async () => (await standin.control("GET", "/requests?path=/copilot/question")).requests as { body: { question: string } }[];

describe("answer cards", () => {
  it("a spoken question closes after the merge window and its streamed answer renders as Markdown", async () => {
    let detector!: QuestionDetector;
    render(<SessionHarness onDetector={(d) => (detector = d)} />);
    act(() => detector.onSentenceEnd({ id: "s_0", content: "Tell me about" }));
    act(() => detector.onSentenceEnd({ id: "s_1", content: "hash maps." }));
    // No role yet (every spoken card starts so): shown as the interviewer's, with answer-now.
    expect(card("s_0")?.dataset.role).toBe("none");
    expect(screen.getByText("Interviewer", { exact: false })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Answer now" })).toBeInTheDocument();
    await waitFor(() => expect(card("s_0")?.querySelector("h2")?.textContent).toBe("Tell me about hash maps."), { timeout: 10_000 });
    await waitFor(() => expect(card("s_0")?.querySelector("table")).not.toBeNull(), { timeout: 10_000 });
    await waitFor(() => expect(card("s_0")?.querySelector(".katex-display")).not.toBeNull(), { timeout: 10_000 });
    expect(card("s_0")?.querySelector("pre code.language-python")).not.toBeNull();
    expect(screen.queryByRole("button", { name: "Answer now" })).toBeNull();
    expect((await requests()).map((r) => r.body.question)).toEqual(["Tell me about hash maps."]);
  });

  it("answer-now sends the growing question at once", async () => {
    let detector!: QuestionDetector;
    render(<SessionHarness onDetector={(d) => (detector = d)} />);
    act(() => detector.onSentence({ id: "s_0", content: "What is a closure" }));
    fireEvent.click(screen.getByRole("button", { name: "Answer now" }));
    await waitUntil(async () => (await requests()).length === 1, 5000, "the request");
    expect((await requests())[0]!.body.question).toBe("What is a closure");
    await waitFor(() => expect(card("s_0")?.querySelector("h2")).not.toBeNull(), { timeout: 10_000 });
  });

  it("a typed question with markup is answered and shown as typed", async () => {
    let detector!: QuestionDetector;
    render(<SessionHarness onDetector={(d) => (detector = d)} />);
    act(() => void detector.submitTypedQuestion("How do I center a <div>?"));
    await waitFor(() => expect(screen.getByTestId("question-text").textContent).toBe("How do I center a <div>?"));
    await waitUntil(async () => (await requests()).length === 1, 5000, "the request");
    expect((await requests())[0]!.body.question).toBe("How do I center a <div>?");
    await waitFor(() => expect(document.querySelector("h2")?.textContent).toBe("How do I center a div?"), { timeout: 10_000 });
  });

  it("an answer of exactly \"no\" turns the card into a candidate card without answer", async () => {
    await standin.control("POST", "/replies", { path: "/copilot/question", stream: { pieces: ["no"] } });
    let detector!: QuestionDetector;
    render(<SessionHarness onDetector={(d) => (detector = d)} />);
    act(() => void detector.submitTypedQuestion("I think that went well"));
    await waitFor(() => expect(card(document.querySelector<HTMLElement>("[data-message-id]")!.dataset.messageId!)?.dataset.role).toBe("2"), { timeout: 10_000 });
    expect(screen.getByText("Candidate", { exact: false })).toBeInTheDocument();
    expect(screen.queryByTestId("answer-area")).toBeNull();
  });

  it("cards that hold HTML, image cards (a collected one labelled as such), stored answered cards and cards of an ended session send nothing", async () => {
    const sent: string[] = [];
    const watching: typeof fetch = (input, init) => {
      sent.push(String(init?.body));
      return fetch(input, init);
    };
    const base = { answer: "", created_at: 0, isQuestionEnd: true };
    let detector!: QuestionDetector;
    render(
      <SessionHarness
        fetch={watching}
        onDetector={(d) => (detector = d)}
        initial={[
          { ...base, messageId: "html", question: "<p>Screenshot <b>question</b><img src=x onerror=alert(1)></p>", questionIsHtml: true, role: 1 },
          { ...base, messageId: "image", question: "", images: ["data:image/png;base64,iVBORw0KGgo="], fromVision: true, visionProgressStage: "uploading" },
          { ...base, messageId: "stored", question: "Stored?", answer: "Stored answer", isAnswerEnd: true, role: 1 },
          { ...base, messageId: "collected", question: "", images: ["data:image/png;base64,iVBORw0KGgo="], fromVision: true, role: 2, isAnswerEnd: true },
        ]}
      />,
    );
    render(<SessionHarness fetch={watching} sessionEnded initial={[{ ...base, messageId: "ended", question: "Too late?" }]} />);
    // The cards decide in their first effects, which have run once render returns.
    await waitFor(() => expect(screen.getByText("Stored answer")).toBeInTheDocument());
    expect(sent).toEqual([]);
    expect(card("html")?.querySelector("b")?.textContent).toBe("question");
    expect(card("html")?.querySelector("img")).toBeNull();
    expect(screen.getByText("Uploading the screenshot...")).toBeInTheDocument();
    // A screenshot collected for a multi-image question is nobody's speech: it is not called the candidate's.
    expect(card("collected")?.textContent).toContain("Collected for a multi-image question");
    expect(card("collected")?.textContent).not.toContain("Candidate");
    // The same watch sees a card that does ask.
    act(() => void detector.submitTypedQuestion("And now?"));
    await waitFor(() => expect(sent).toHaveLength(1));
    expect(JSON.parse(sent[0]!).question).toBe("And now?");
  });

  it("an error of the stream shows as a notice on the card", async () => {
    await standin.control("POST", "/replies", { path: "/copilot/question", stream: { error: { code: 5, message: "x" } } });
    let detector!: QuestionDetector;
    render(<SessionHarness onDetector={(d) => (detector = d)} />);
    act(() => void detector.submitTypedQuestion("Why?"));
    await waitFor(() => expect(screen.getByRole("alert").textContent).toBe("x"), { timeout: 10_000 });
  });

  it("a stream that fails part-way keeps the answer it had streamed above the notice", async () => {
    await standin.control("POST", "/replies", { path: "/copilot/question", stream: { pieces: ["A hash map ", "stores keys"], end: false, error: { code: 5, message: "The model stopped." } } });
    let detector!: QuestionDetector;
    render(<SessionHarness onDetector={(d) => (detector = d)} />);
    act(() => void detector.submitTypedQuestion("What is a hash map?"));
    await waitFor(() => expect(screen.getByRole("alert").textContent).toBe("The model stopped."), { timeout: 10_000 });
    const answer = document.querySelector("[data-slot=answer-content]")!;
    expect(answer.textContent).toContain("A hash map stores keys");
    expect(answer.getAttribute("data-answer-end")).toBe("true");
  });

  it("a stream whose connection breaks off keeps what it had streamed and says it broke off, not the browser's words", async () => {
    await standin.control("POST", "/replies", { path: "/copilot/question", stream: { events: [{ type: "answer", content: "Part one", is_end: false }, { delayMs: 300 }, { cut: true }] } });
    let detector!: QuestionDetector;
    render(<SessionHarness onDetector={(d) => (detector = d)} />);
    act(() => void detector.submitTypedQuestion("What is a queue?"));
    await waitFor(() => expect(screen.getByRole("alert").textContent).toBe("The connection broke off before the answer was complete. Please ask again."), { timeout: 10_000 });
    expect(document.querySelector("[data-slot=answer-content]")!.textContent).toContain("Part one");
  });
});
