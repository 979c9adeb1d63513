// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { SyncClientConfig } from "@/services/sync/sync-client";
import { SyncViewerController, type ViewerDependencies } from "./sync-viewer-controller";
import { scrollDistance } from "./viewer-scroll";
import { buildItems, storedCounterparts, type LiveChunk, type SessionItem } from "./viewer-items";

function unauthorized() {
  return refusal(401, 1107);
}

function refusal(status: number, code: number) {
  return Object.assign(new Error(`Request failed with status code ${status}`), { response: { status, data: { code, message: "refused" } } });
}

function setup(overrides: Partial<ViewerDependencies> = {}) {
  let config: SyncClientConfig | null = null;
  const client = { connect: vi.fn().mockResolvedValue(undefined), disconnect: vi.fn(), permanentDisconnect: vi.fn() };
  const notify = vi.fn();
  const postCommand = vi.fn().mockResolvedValue({ connected: true });
  const controller = new SyncViewerController({
    recordId: "9",
    token: "short",
    getDetail: vi.fn().mockResolvedValue({ info: { status: 1, type: 1, company: "Acme", position: "Dev" }, details: [] }),
    postCommand,
    notify,
    createClient: (c) => {
      config = c;
      return client;
    },
    ...overrides,
  });
  const open = async () => {
    await controller.start();
    config!.onConnect!();
  };
  const receive = (message: Record<string, unknown>) => config!.onMessage!(message);
  return { controller, client, notify, postCommand, open, receive, config: () => config! };
}

const pending = (id = "m1", text = "What is a hash map", canAnswer = true) => ({ type: "interview_pending", content: { id, text, canAnswer } });

beforeEach(() => vi.useFakeTimers({ now: new Date("2026-01-01T10:00:00Z") }));
afterEach(() => vi.useRealTimers());

describe("SyncViewerController", () => {
  it("a finished record loads its history, reads as ended and never opens the socket", async () => {
    const createClient = vi.fn();
    const { controller } = setup({
      createClient,
      getDetail: vi.fn().mockResolvedValue({ info: { status: 2 }, details: [{ create_time: 100, question: "Q1", answer: "A1" }, { create_time: 200, question: "Q2", answer: "A2" }] }),
    });
    await controller.start();
    expect(controller.state.ended).toBe(true);
    expect(controller.state.items.map((i) => i.question)).toEqual(["Q2", "Q1"]);
    expect(createClient).not.toHaveBeenCalled();
  });

  it("a 401 on loading turns the page into the expired state", async () => {
    const { controller } = setup({ getDetail: vi.fn().mockRejectedValue(unauthorized()) });
    await controller.start();
    expect(controller.state.expired).toBe(true);
  });

  it("chunks that arrive while paused are lost", async () => {
    const { controller, open, receive } = await (async () => {
      const s = setup();
      return s;
    })();
    await open();
    receive({ type: "question", content: "First", is_end: true, session_id: "s1", time: 1 });
    controller.setPaused(true);
    receive({ type: "answer", content: "lost", session_id: "s1", time: 2 });
    controller.setPaused(false);
    receive({ type: "answer", content: "kept", is_end: true, session_id: "s1", time: 3 });
    expect(controller.state.items[0]).toMatchObject({ question: "First", answer: "kept", answerComplete: true });
  });

  it("the pending question disappears 5 s after the last interview_pending, and Answer now is refused once it is stale", async () => {
    const { controller, open, receive, postCommand } = setup();
    await open();
    receive(pending());
    expect(controller.state.items[0]).toMatchObject({ sessionId: "pending-m1", pendingQuestionId: "m1" });
    await vi.advanceTimersByTimeAsync(5001);
    expect(controller.canAnswerNow()).toBe(false);
    await controller.sendAnswerNow();
    expect(postCommand).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1000);
    expect(controller.state.pending).toBeNull();
    expect(controller.state.items).toEqual([]);
  });

  it("Answer now posts the command and waits for the acknowledgement", async () => {
    const { controller, open, receive, postCommand, notify } = setup();
    await open();
    receive(pending());
    await controller.sendAnswerNow();
    expect(postCommand).toHaveBeenCalledWith({ record_id: 9, target: "host", command: "answer_now", action: "submit", payload: { message_id: "m1" } });
    expect(controller.state.answerNowInFlight).toBe("m1");
    receive({ type: "answer_now_ack", content: { message_id: "other", status: "submitted" } });
    expect(controller.state.answerNowInFlight).toBe("m1");
    receive({ type: "answer_now_ack", content: { message_id: "m1", status: "submitted" } });
    expect(controller.state.answerNowInFlight).toBeNull();
    expect(controller.state.pending).toBeNull();
    expect(notify).not.toHaveBeenCalled();
  });

  it.each([
    ["no acknowledgement within 8 s", async () => undefined, "The client did not confirm. Check the connection and retry."],
    ["an unavailable acknowledgement", async (r: (m: Record<string, unknown>) => void) => r({ type: "answer_now_ack", content: { message_id: "m1", status: "unavailable" } }), "Cannot submit. Make sure the client is online and the interview is in progress."],
  ])("Answer now with %s shows its error", async (_name, after, text) => {
    const { controller, open, receive, notify } = setup();
    await open();
    receive(pending());
    await controller.sendAnswerNow();
    await after(receive);
    await vi.advanceTimersByTimeAsync(8000);
    expect(notify).toHaveBeenCalledWith("error", text);
    expect(controller.state.answerNowInFlight).toBeNull();
  });

  it("a desktop that is offline makes Answer now unavailable at once", async () => {
    const { controller, open, receive, notify } = setup({ postCommand: vi.fn().mockResolvedValue({ connected: false }) });
    await open();
    receive(pending());
    await controller.sendAnswerNow();
    expect(notify).toHaveBeenCalledWith("error", "Cannot submit. Make sure the client is online and the interview is in progress.");
  });

  it("two screenshot requests within 2 s: the second is refused while the cool-down lasts", async () => {
    const { controller, open, postCommand, notify } = setup();
    await open();
    await controller.sendRemoteScreenshot();
    await controller.sendRemoteScreenshot();
    expect(postCommand).toHaveBeenCalledTimes(1);
    expect(notify).toHaveBeenCalledWith("success", "Screenshot requested.");
    await vi.advanceTimersByTimeAsync(2000);
    await controller.sendRemoteScreenshot();
    expect(postCommand).toHaveBeenCalledTimes(2);
  });

  it.each([
    [{ connected: false }, null, "warning", "Your computer is offline. Reconnect it to take a screenshot."],
    [null, { response: { status: 400, data: { message: "record is not in progress" } } }, "error", "Remote screenshots are available during an active session."],
    [null, { response: { status: 500, data: { message: "Busy" } } }, "error", "Busy"],
    [null, new Error("Network Error"), "error", "Couldn't request a screenshot. Try again."],
  ])("a screenshot reply %j / failure %j shows %s %s", async (reply, failure, kind, text) => {
    const postCommand = failure ? vi.fn().mockRejectedValue(failure) : vi.fn().mockResolvedValue(reply);
    const { controller, open, notify } = setup({ postCommand });
    await open();
    await controller.sendRemoteScreenshot();
    expect(notify).toHaveBeenCalledWith(kind, text);
    expect(controller.state.screenshotSending).toBe(false);
  });

  it("a 1008 notice without a session, while two sessions think without an answer, changes nothing", async () => {
    const { controller, open, receive } = setup();
    await open();
    receive({ type: "think", content: "a", session_id: "s1", time: 1 });
    receive({ type: "think", content: "b", session_id: "s2", time: 2 });
    const before = controller.state.items;
    receive({ type: "system", content: { code: 1008, message: "limit" } });
    expect(controller.state.chunkCount).toBe(2);
    expect(controller.state.items).toEqual(before);
    receive({ type: "system", content: { code: 1008, message: "limit" }, session_id: "s1" });
    expect(controller.state.items.find((i) => i.sessionId === "s1")).toMatchObject({ outputLimit: true, answerComplete: true });
  });

  it("another code becomes the system notice", async () => {
    const { controller, open, receive } = setup();
    await open();
    receive({ type: "system", content: { code: 4242, message: "Something odd" } });
    expect(controller.state.notice).toEqual({ code: 4242, title: "Something odd" });
  });

  it.each([
    ["English", "Another device has connected to this session."],
    ["Chinese", "连接已被新设备替换"],
  ])("the replaced notice in %s stops the page for good", async (_lang, text) => {
    const { controller, open, receive, client } = setup();
    await open();
    receive({ type: "system", content: text });
    expect(controller.state.replaced).toBe(true);
    expect(client.permanentDisconnect).toHaveBeenCalled();
  });

  it("the record's end over the socket shows the ended state and keeps the items", async () => {
    const { controller, open, receive } = setup();
    await open();
    receive({ type: "question", content: "Q", is_end: true, session_id: "s", time: 5 });
    receive({ type: "lifecycle", content: { event: "record_ended", status: 2 } });
    expect(controller.state).toMatchObject({ ended: true, connected: false });
    expect(controller.state.items).toHaveLength(1);
  });

  it("a lost connection probes the link and a 401 marks it expired", async () => {
    const getDetail = vi.fn().mockResolvedValueOnce({ info: { status: 1 }, details: [] }).mockRejectedValue(unauthorized());
    const { controller, open, config } = setup({ getDetail });
    await open();
    config().onDisconnect!();
    await vi.advanceTimersByTimeAsync(0);
    expect(controller.state.expired).toBe(true);
  });

  it.each([
    [403, 1211],
    [404, 1003],
  ])("a %i on loading shows the invalid-link state and never opens the socket", async (status, code) => {
    const createClient = vi.fn();
    const { controller } = setup({ createClient, getDetail: vi.fn().mockRejectedValue(refusal(status, code)) });
    await controller.start();
    expect(controller.state).toMatchObject({ invalid: true, expired: false, loading: false, error: null });
    expect(createClient).not.toHaveBeenCalled();
  });

  it("a lost connection whose probe is refused with 403 shows the invalid-link state and stops for good", async () => {
    const getDetail = vi.fn().mockResolvedValueOnce({ info: { status: 1 }, details: [] }).mockRejectedValue(refusal(403, 1211));
    const { controller, open, config, client } = setup({ getDetail });
    await open();
    config().onDisconnect!();
    await vi.advanceTimersByTimeAsync(0);
    expect(controller.state).toMatchObject({ invalid: true, connected: false, reconnecting: false, disconnectedBox: false });
    expect(client.permanentDisconnect).toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(120_000);
    expect(getDetail).toHaveBeenCalledTimes(2);
  });

  it("a flood of chunks and pending updates reaches the store once a frame", async () => {
    const frames: (() => void)[] = [];
    const requestFrame = (run: () => void) => {
      frames.push(run);
      return () => frames.splice(frames.indexOf(run), 1);
    };
    // Runs the frames until one passes without a change.
    const quiet = () => {
      while (frames.length > 0) frames.splice(0).forEach((run) => run());
    };
    const { controller, open, receive } = setup({ requestFrame });
    await open();
    quiet();
    const published: number[] = [];
    controller.store.subscribe((state) => published.push(state.chunkCount));
    receive({ type: "question", content: "Flood", is_end: true, session_id: "f", time: 1 });
    for (let i = 0; i < 3000; i++) {
      receive({ type: "answer", content: `w${i} `, is_end: i === 2999, session_id: "f", time: 1 });
      if (i % 3 === 0) receive(pending("m1", `Next ${i}`));
    }
    // The first change goes out at once; the rest wait for the frame.
    expect(published).toEqual([1]);
    frames.splice(0).forEach((run) => run());
    expect(published).toEqual([1, 3001]);
    const shown = controller.store.getSnapshot().items.find((item) => item.sessionId === "f")!;
    expect(shown).toMatchObject({ question: "Flood", answerComplete: true });
    expect(shown.answer).toBe(Array.from({ length: 3000 }, (_, i) => `w${i} `).join(""));
    // A quiet frame publishes nothing and ends the batch: the next change goes out at once.
    frames.splice(0).forEach((run) => run());
    expect(published).toHaveLength(2);
    controller.setPaused(true);
    expect(published).toHaveLength(3);
  });

  it("image addresses over the socket are shown only for https and the service's own origin", async () => {
    const { controller, open, receive } = setup();
    await open();
    receive({ type: "image", content: "https://cdn.example.com/a.jpg", session_id: "i", time: 1 });
    receive({ type: "image", content: "javascript:alert(1)", session_id: "i", time: 1 });
    receive({ type: "image", content: "http://tracker.example.com/b.jpg", session_id: "i", time: 1 });
    expect(controller.state.items[0]!.images).toEqual(["https://cdn.example.com/a.jpg"]);
  });

  it("scroll commands: down one page on an 800-pixel window is 640 pixels; up is negative", () => {
    expect(scrollDistance({ direction: "down", unit: "page", amount: 1, target: "content" }, 800)).toBe(640);
    expect(scrollDistance({ direction: "up", unit: "px", amount: 200, target: "content" }, 800)).toBe(-200);
    expect(scrollDistance({ direction: "down", unit: "px", amount: 0, target: "content" }, 800)).toBe(1);
  });
});

describe("answers cut by a dropped socket", () => {
  const stored = (question: string, answer: string, create_time = 100) => ({ create_time, question, answer });
  const detail = (...details: ReturnType<typeof stored>[]) => ({ info: { status: 1 }, details });

  /** A viewer that got the question and the first piece, then lost its socket and got it back. */
  async function cutThenBack(getDetail: ViewerDependencies["getDetail"]) {
    const s = setup({ getDetail });
    await s.open();
    s.receive({ type: "question", content: "Q", is_end: true, session_id: "s", time: 100 });
    s.receive({ type: "answer", content: "one ", session_id: "s", time: 100 });
    s.config().onDisconnect!();
    s.config().onConnect!();
    s.config().onConnectionRestored!();
    await vi.advanceTimersByTimeAsync(0);
    return s;
  }

  it("an answer that ended while the socket was away is read from the details after the reconnect, once", async () => {
    const getDetail = vi.fn().mockResolvedValueOnce(detail()).mockResolvedValue(detail(stored("Older", "Asked before", 50), stored("Q", "one two three")));
    const { controller } = await cutThenBack(getDetail);
    expect(controller.state.items.map((i) => [i.sessionId, i.question, i.answer, i.answerComplete])).toEqual([
      ["s", "Q", "one two three", true],
      ["history-50-1", "Older", "Asked before", true],
    ]);
  });

  it("an answer still streaming at the reconnect is read again when it ends", async () => {
    const getDetail = vi.fn().mockResolvedValue(detail());
    const { controller, receive } = await cutThenBack(getDetail);
    getDetail.mockResolvedValue(detail(stored("Q", "one two three")));
    receive({ type: "answer", content: "three", is_end: true, session_id: "s", time: 101 });
    expect(controller.state.items[0]!.answer).toBe("one three");
    await vi.advanceTimersByTimeAsync(0);
    expect(controller.state.items).toHaveLength(1);
    expect(controller.state.items[0]).toMatchObject({ sessionId: "s", answer: "one two three", answerComplete: true });
  });

  it("a stored answer that is not there yet is looked for again after 1, 2 and 4 s, then no more", async () => {
    const getDetail = vi.fn().mockResolvedValue(detail());
    const { controller } = await cutThenBack(getDetail);
    const reads = getDetail.mock.calls.length;
    await vi.advanceTimersByTimeAsync(1000);
    await vi.advanceTimersByTimeAsync(2000);
    expect(getDetail).toHaveBeenCalledTimes(reads + 2);
    getDetail.mockResolvedValue(detail(stored("Q", "one two")));
    await vi.advanceTimersByTimeAsync(4000);
    expect(controller.state.items[0]).toMatchObject({ answer: "one two", answerComplete: true });
    await vi.advanceTimersByTimeAsync(60_000);
    expect(getDetail).toHaveBeenCalledTimes(reads + 3);
  });

  it("without a drop, the live answer stands as it came and the details are not read again", async () => {
    const getDetail = vi.fn().mockResolvedValue(detail());
    const { controller, open, receive } = setup({ getDetail });
    await open();
    receive({ type: "question", content: "Q", is_end: true, session_id: "s", time: 100 });
    receive({ type: "answer", content: "all of it", is_end: true, session_id: "s", time: 100 });
    await vi.advanceTimersByTimeAsync(10_000);
    expect(getDetail).toHaveBeenCalledTimes(1);
    expect(controller.state.items[0]).toMatchObject({ sessionId: "s", answer: "all of it" });
  });
});

describe("storedCounterparts", () => {
  const item = (sessionId: string, question: string, answer: string, time: number, images?: string[]): SessionItem => ({
    sessionId,
    question,
    questionComplete: true,
    answer,
    answerComplete: false,
    time,
    fastResponse: false,
    outputLimit: false,
    ...(images ? { images } : {}),
  });
  const cut = (live: SessionItem, answerPieces: string[]) => ({ item: live, answerPieces });

  it.each([
    ["the same question whose answer holds the pieces in order", item("h", "Q", "one two three", 102), ["one ", "three"], true],
    ["another question", item("h", "Other", "one two three", 102), ["one "], false],
    ["an answer without one of the pieces", item("h", "Q", "one two", 102), ["one ", "three"], false],
    ["the pieces out of order", item("h", "Q", "three one", 102), ["one ", "three"], false],
    ["a detail stored more than five minutes away", item("h", "Q", "one two three", 100 + 301), ["one "], false],
    ["the same images without a question", item("h", "", "one", 100, ["https://i/a.png"]), ["one"], true],
  ])("%s", (_name, storedItem, pieces, matches) => {
    const live = storedItem.images ? item("s", "", "one", 100, ["https://i/a.png"]) : item("s", "Q", pieces.join(""), 100);
    expect(storedCounterparts([cut(live, pieces)], [storedItem]).get("s") === storedItem).toBe(matches);
  });

  it("two cut answers to the same question each take the closest detail, and no detail twice", () => {
    const early = item("h1", "Q", "first answer", 100);
    const late = item("h2", "Q", "second answer", 200);
    const found = storedCounterparts([cut(item("b", "Q", "", 199), []), cut(item("a", "Q", "", 101), [])], [late, early]);
    expect(found.get("a")).toBe(early);
    expect(found.get("b")).toBe(late);
    expect(storedCounterparts([cut(item("a", "Q", "", 101), []), cut(item("b", "Q", "", 102), [])], [early]).size).toBe(1);
  });
});

describe("buildItems", () => {
  const chunk = (sessionId: string, type: string, content: string, time: number): LiveChunk => ({ id: `${sessionId}-${type}`, type, content, isEnd: true, fastResponse: false, time, sessionId });

  it("sessions with equal times keep their arrival order (the later one on top)", () => {
    const items = buildItems([], [chunk("a", "question", "A", 10), chunk("b", "question", "B", 10), chunk("c", "question", "C", 10)]);
    expect(items.map((i) => i.question)).toEqual(["C", "B", "A"]);
  });

  it("pieces of one session with equal times keep their arrival order", () => {
    const items = buildItems([], [chunk("a", "answer", "one ", 5), chunk("a", "answer", "two ", 5), chunk("a", "answer", "three", 5)]);
    expect(items[0]!.answer).toBe("one two three");
  });
});
