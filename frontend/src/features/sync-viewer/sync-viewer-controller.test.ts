// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { SyncClientConfig } from "@/services/sync/sync-client";
import { SyncViewerController, type ViewerDependencies } from "./sync-viewer-controller";
import { scrollDistance } from "./viewer-scroll";
import { buildItems, type LiveChunk } from "./viewer-items";

function unauthorized() {
  return Object.assign(new Error("Request failed with status code 401"), { response: { status: 401, data: { code: 1107, message: "expired" } } });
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
