import { describe, expect, it } from "vitest";
import type { SessionMessage } from "@/features/questions/session-message";
import { RecordStatus } from "@/services/service-enums";
import type { StoredDetail } from "@/services/api-endpoint-hooks";
import { detailMessageIds, mergeStoredDetails, storedDetailCard } from "./stored-details";
import type { RecordStatusValue } from "./session-controller";

const live = (id: string): SessionMessage => ({ messageId: id, question: id, answer: "", created_at: 0, isQuestionEnd: false });
const detail = (create_time: number, question = `q${create_time}`, extra: Partial<StoredDetail> = {}): StoredDetail => ({
  question,
  answer: `a of ${question}`,
  create_time,
  role: 1,
  images: [],
  type: 2,
  think: "",
  tool_trace: null,
  ...extra,
});
const ids = (list: SessionMessage[]) => list.map((card) => card.messageId);

describe("detailMessageIds", () => {
  it("numbers details of the same second from 0, in their order", () => {
    expect(detailMessageIds([{ create_time: 5 }, { create_time: 7 }, { create_time: 5 }, { create_time: 5 }, {}])).toEqual([
      "detail-5-0",
      "detail-7-0",
      "detail-5-1",
      "detail-5-2",
      "detail-0-0",
    ]);
  });
});

describe("storedDetailCard", () => {
  it.each<[string, StoredDetail, Partial<SessionMessage>]>([
    [
      "a plain answer",
      detail(10),
      { question: "q10", answer: "a of q10", created_at: 10, isQuestionEnd: true, isAnswerEnd: true, thinkContent: "", isThinkEnd: false, isThinkExpanded: false, fastResponse: false, role: 1 },
    ],
    ["stored thinking ends the thinking and stays collapsed", detail(10, "q", { think: "hmm" }), { thinkContent: "hmm", isThinkEnd: true, isThinkExpanded: false }],
    ["a candidate's detail", detail(10, "q", { role: 2 }), { role: 2 }],
    ["a fast answer from a trace object", detail(10, "q", { tool_trace: { version: 1, tools: [], fast_response: true } }), { fastResponse: true, toolTrace: { version: 1, tools: [] } }],
    ["a trace stored as JSON text", detail(10, "q", { tool_trace: JSON.stringify({ version: 2, tools: [], fast_response: true }) }), { fastResponse: true, toolTrace: { version: 2, tools: [] } }],
    ["a trace that is no JSON", detail(10, "q", { tool_trace: "{oops" }), { fastResponse: false }],
    [
      "a screenshot detail is an image card whose question is HTML",
      detail(10, "<p>Question in the shot</p>", { images: ["https://img.example/a.jpg"] }),
      { images: ["https://img.example/a.jpg"], questionIsHtml: true },
    ],
  ])("%s", (_name, input, expected) => {
    expect(storedDetailCard(input, "detail-10-0")).toMatchObject({ messageId: "detail-10-0", ...expected });
  });

  it("loads only the images the sync viewer would show", () => {
    const service = "http://127.0.0.1:8002";
    const card = storedDetailCard(
      detail(10, "<p>shot</p>", {
        images: [
          "https://img.example/a.jpg",
          `${service}/uploads/b.jpg`,
          "http://tracker.example/pixel.gif",
          "data:image/png;base64,AAAA",
          "javascript:alert(1)",
          "file:///etc/passwd",
          "not a url",
        ],
      }),
      "detail-10-0",
    );
    expect(card.images).toEqual(["https://img.example/a.jpg", `${service}/uploads/b.jpg`]);
    // Still a screenshot question, whose question is HTML, when none can be shown.
    const none = storedDetailCard(detail(10, "<p>shot</p>", { images: ["http://tracker.example/p.gif"] }), "x");
    expect(none).toMatchObject({ images: [], questionIsHtml: true });
  });

  it("never takes a text question for HTML", () => {
    const card = storedDetailCard(detail(10, "How do I center a <div>?"), "detail-10-0");
    expect(card.questionIsHtml).toBeUndefined();
    expect(card.images).toBeUndefined();
    expect(storedDetailCard(detail(10, "q", { tool_trace: "{oops" }), "x").toolTrace).toBeUndefined();
  });
});

describe("mergeStoredDetails", () => {
  const details = [detail(20), detail(10), detail(30)];
  it.each<[string, SessionMessage[], StoredDetail[] | undefined, RecordStatusValue, string[]]>([
    ["finished: stored oldest first, then the live cards", [live("l1")], details, RecordStatus.RecordStatusFinish, ["detail-10-0", "detail-20-0", "detail-30-0", "l1"]],
    ["in progress: live cards first, stored newest first", [live("l1")], details, RecordStatus.RecordStatusInProgress, ["l1", "detail-30-0", "detail-20-0", "detail-10-0"]],
    ["paused by the service: as in progress", [], details, RecordStatus.RecordStatusPause, ["detail-30-0", "detail-20-0", "detail-10-0"]],
    ["a refetch replaces the stored cards, it does not add them again", [live("l1"), live("detail-10-0"), live("detail-99-0")], details, RecordStatus.RecordStatusInProgress, ["l1", "detail-30-0", "detail-20-0", "detail-10-0"]],
    ["no details: the stored cards go, the live ones stay", [live("detail-1-0"), live("l1")], [], RecordStatus.RecordStatusInProgress, ["l1"]],
    ["details absent: the same", [live("detail-1-0"), live("l1")], undefined, RecordStatus.RecordStatusFinish, ["l1"]],
    ["a Ready record shows no stored cards", [live("detail-10-0")], details, RecordStatus.RecordStatusReady, []],
  ])("%s", (_name, list, stored, status, expected) => {
    expect(ids(mergeStoredDetails(list, stored, status))).toEqual(expected);
  });

  it("keeps the expanded thinking of a stored card already shown", () => {
    const shown = { ...storedDetailCard(detail(10, "q", { think: "t" }), "detail-10-0"), isThinkExpanded: true };
    const next = mergeStoredDetails([shown], [detail(10, "q", { think: "t" }), detail(11)], RecordStatus.RecordStatusFinish);
    expect(next.map((card) => [card.messageId, card.isThinkExpanded])).toEqual([
      ["detail-10-0", true],
      ["detail-11-0", false],
    ]);
  });

  it("returns the same list when there is nothing to remove", () => {
    const list = [live("l1")];
    expect(mergeStoredDetails(list, [], RecordStatus.RecordStatusInProgress)).toBe(list);
  });
});
