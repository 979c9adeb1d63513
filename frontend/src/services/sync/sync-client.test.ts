// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeSocket } from "@/services/speech/testing/fake-socket";
import { SyncWebSocketClient, type SyncClientConfig } from "./sync-client";

const made: SyncWebSocketClient[] = [];

function client(config: Partial<SyncClientConfig> = {}) {
  FakeSocket.instances = [];
  const calls: string[] = [];
  const c = new SyncWebSocketClient({
    recordId: "7",
    shortToken: "tok",
    createSocket: (url) => new FakeSocket(url) as unknown as WebSocket,
    random: () => 0.5,
    onConnect: () => calls.push("connect"),
    onDisconnect: () => calls.push("disconnect"),
    onReconnecting: (n, delay) => calls.push(`reconnecting ${n} ${delay}`),
    onReconnect: () => calls.push("reconnect"),
    onConnectionRestored: () => calls.push("restored"),
    onTerminalDisconnect: (reason) => calls.push(`terminal ${reason}`),
    ...config,
  });
  made.push(c);
  return { c, calls };
}

async function connected(config: Partial<SyncClientConfig> = {}) {
  const one = client(config);
  const opening = one.c.connect();
  await vi.advanceTimersByTimeAsync(0);
  FakeSocket.latest().open();
  await opening;
  return { ...one, socket: FakeSocket.latest() };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  for (const c of made.splice(0)) c.disconnect();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("SyncWebSocketClient", () => {
  it("opens the viewer socket with the record, the token and the region", async () => {
    const { socket } = await connected({ buildUrl: undefined });
    expect(socket.url).toBe("ws://127.0.0.1:8002/copilot/sync?record_id=7&short_token=tok&client_region=US");
  });

  it("the host socket takes a fresh token from its getter", async () => {
    const getShortToken = vi.fn().mockResolvedValue("fresh");
    const { socket } = await connected({ endpoint: "host", shortToken: "old", getShortToken });
    expect(socket.url).toContain("/copilot/sync_host?record_id=7&short_token=fresh");
  });

  it.each([
    [{ type: "heartbeat" }, false],
    [{ type: "heartbeat", image_collection: { stage: "collecting", image_urls: ["https://a/1.jpg"] } }, true],
    [{ type: "system", content: "pong" }, false],
    [{ type: "answer", content: "x" }, true],
  ])("message %j reaches onMessage: %s", async (frame, delivered) => {
    const onMessage = vi.fn();
    const { socket } = await connected({ onMessage });
    socket.receive(frame);
    expect(onMessage).toHaveBeenCalledTimes(delivered ? 1 : 0);
  });

  it("reconnects at its next check after 46 s of content messages only", async () => {
    const { socket } = await connected({ onMessage: () => undefined });
    for (let i = 0; i < 46; i++) {
      await vi.advanceTimersByTimeAsync(1000);
      socket.receive({ type: "answer", content: "." });
      if (i === 38) expect(FakeSocket.instances).toHaveLength(1);
    }
    await vi.advanceTimersByTimeAsync(4000);
    expect(FakeSocket.instances).toHaveLength(2);
  });

  it("pongs keep the connection alive and a ping goes out every 30 s", async () => {
    const { socket } = await connected();
    for (let i = 0; i < 6; i++) {
      await vi.advanceTimersByTimeAsync(10000);
      socket.receive({ type: "system", content: "pong" });
    }
    expect(FakeSocket.instances).toHaveLength(1);
    expect(socket.textFrames().filter((f) => f.type === "ping")).toHaveLength(2);
  });

  it("close code 4001 ends for good: terminal, then disconnect, and no further attempt", async () => {
    const { c, calls, socket } = await connected();
    socket.finishClose(4001, "record ended");
    await vi.advanceTimersByTimeAsync(60000);
    expect(calls).toEqual(["connect", "terminal record_ended", "disconnect"]);
    expect(FakeSocket.instances).toHaveLength(1);
    await expect(c.connect()).rejects.toThrow("Connection was permanently closed");
  });

  it("attempt delays grow from 1–2 s to 16–17 s and stay at 30 s", async () => {
    const delays: number[] = [];
    const { socket } = await connected({ random: () => 0.999, onReconnecting: (_n, delay) => delays.push(delay) });
    socket.finishClose(1006);
    for (let i = 0; i < 6; i++) {
      await vi.advanceTimersByTimeAsync(delays.at(-1)!);
      FakeSocket.latest().finishClose(1006);
    }
    expect(delays[0]).toBeGreaterThanOrEqual(1000);
    expect(delays[0]).toBeLessThan(2000);
    expect(delays[4]).toBeGreaterThanOrEqual(16000);
    expect(delays[4]).toBeLessThan(17000);
    expect(delays.slice(5)).toEqual([30000, 30000]);
  });

  it("after a lost connection it reconnects and reports the restoration", async () => {
    const { calls, socket } = await connected();
    socket.finishClose(1006);
    await vi.advanceTimersByTimeAsync(1500);
    FakeSocket.latest().open();
    await vi.advanceTimersByTimeAsync(0);
    expect(calls).toEqual(["connect", "disconnect", "reconnecting 1 1500", "reconnect", "restored", "connect"]);
  });

  it.each([
    ["English", "Another device has connected to this session."],
    ["Chinese", "连接已被新设备替换"],
  ])("the replaced notice in %s stops the client for good, with no reconnect loop", async (_lang, text) => {
    const onMessage = vi.fn();
    const { c, calls, socket } = await connected({ onMessage });
    socket.receive({ type: "system", content: text });
    socket.finishClose(1000);
    await vi.advanceTimersByTimeAsync(120000);
    expect(FakeSocket.instances).toHaveLength(1);
    expect(onMessage).toHaveBeenCalledWith({ type: "system", content: text });
    expect(calls).toContain("terminal replaced");
    await expect(c.connect()).rejects.toThrow("Connection was permanently closed");
  });

  it("connect() after disconnect() rejects with Connection closed and opens nothing", async () => {
    const { c, socket } = await connected();
    c.disconnect();
    expect(socket.closeCalls).toEqual([{ code: 1000, reason: "正常关闭" }]);
    await expect(c.connect()).rejects.toThrow("Connection closed");
    expect(FakeSocket.instances).toHaveLength(1);
  });

  it("a failed token fetch is reported and retried", async () => {
    const onError = vi.fn();
    const getShortToken = vi.fn().mockRejectedValueOnce("nope").mockResolvedValue("t2");
    const { c } = client({ getShortToken, onError });
    await expect(c.connect()).rejects.toThrow("Failed to get sync token");
    expect(onError).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1500);
    expect(FakeSocket.latest().url).toContain("short_token=t2");
  });

  it("a socket still connecting after 10 s is closed and the attempt rejects", async () => {
    const { c } = client();
    const opening = c.connect();
    const assertion = expect(opening).rejects.toThrow("Connection timed out");
    await vi.advanceTimersByTimeAsync(10000);
    await assertion;
  });

  it("without a token it rejects with Missing sync token", async () => {
    const { c } = client({ shortToken: "" });
    await expect(c.connect()).rejects.toThrow("Missing sync token");
  });

  it("send drops a message while closed, with a warning that names no address", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const { c } = client();
    c.send({ type: "interview_pending" });
    expect(warn).toHaveBeenCalledTimes(1);
    expect(JSON.stringify(warn.mock.calls)).not.toContain("tok");
  });

  it("the page coming back online reconnects at once", async () => {
    const { socket } = await connected();
    socket.finishClose(1006);
    window.dispatchEvent(new Event("online"));
    await vi.advanceTimersByTimeAsync(0);
    expect(FakeSocket.instances).toHaveLength(2);
  });
});
