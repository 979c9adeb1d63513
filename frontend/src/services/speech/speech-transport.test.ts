// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { azureRegionForTimeZone } from "./azure-region";
import { SpeechTransport, directSpeechProtocol, speechAuthorizationTimeoutMs } from "./speech-transport";
import { asrStreamUrl, newHexTaskId, speechSocketBaseUrl } from "./speech-url";
import { FakeSocket, installFakeSockets } from "./testing/fake-socket";

const TOKEN = `bw_${"A".repeat(43)}`;

describe("stream address", () => {
  it.each([
    ["https://api.brindlow.app", "wss://api.brindlow.app"],
    ["http://127.0.0.1:8002", "ws://127.0.0.1:8002"],
    ["https://api.example.com/v2", "wss://api.example.com/v2"],
    ["api.example.com", "ws://api.example.com"],
  ])("the socket origin of %s is %s", (base, socket) => {
    expect(speechSocketBaseUrl(base)).toBe(socket);
  });

  it("puts the query keys in their order, each only when non-empty, with the token read when the address is built", () => {
    window.localStorage.setItem("authing_token", TOKEN);
    const url = new URL(
      asrStreamUrl({ position: "Data engineer", speechScene: "mock", recordId: 42, language: "English", languageCode: "en-US" }, "https://api.example.com"),
    );
    expect(url.origin + url.pathname).toBe("wss://api.example.com/asr/stream");
    expect([...url.searchParams]).toEqual([
      ["client_region", "US"],
      ["token", TOKEN],
      ["language_code", "en-US"],
      ["language", "English"],
      ["record_id", "42"],
      ["speech_scene", "mock"],
      ["position", "Data engineer"],
    ]);
    window.localStorage.removeItem("authing_token");
    const bare = new URL(asrStreamUrl({ languageCode: "", language: null, position: "" }, "http://127.0.0.1:8002"));
    expect([...bare.searchParams]).toEqual([["client_region", "US"]]);
  });

  it("task identifiers are 32 characters of 1234567890abcdef and differ each time", () => {
    const ids = new Set(Array.from({ length: 50 }, () => newHexTaskId()));
    expect(ids.size).toBe(50);
    for (const id of ids) expect(id).toMatch(/^[0-9a-f]{32}$/);
  });
});

describe("requested region", () => {
  it.each([
    ["Asia/Seoul", "japaneast"],
    ["Asia/Tokyo", "japaneast"],
    ["Asia/Shanghai", "southeastasia"],
    ["Australia/Sydney", "southeastasia"],
    ["Pacific/Auckland", "southeastasia"],
    ["Europe/Berlin", "northeurope"],
    ["Africa/Cairo", "northeurope"],
    ["America/New_York", "westus2"],
    ["UTC", "westus2"],
    ["", "westus2"],
  ])("%s asks for %s", (zone, region) => {
    expect(azureRegionForTimeZone(zone)).toBe(region);
  });
});

type Received = { kind: "message"; data: unknown } | { kind: "open" } | { kind: "close"; code: number } | { kind: "error" };

describe("SpeechTransport", () => {
  let transport: SpeechTransport;
  let socket: FakeSocket;
  let received: Received[];

  function messages(): unknown[] {
    return received.filter((r): r is Extract<Received, { kind: "message" }> => r.kind === "message").map((r) => r.data);
  }

  beforeEach(() => {
    vi.useFakeTimers();
    installFakeSockets();
    transport = new SpeechTransport("ws://127.0.0.1:8002/asr/stream?client_region=US", { region: () => "japaneast" });
    socket = FakeSocket.latest();
    received = [];
    transport.onopen = () => received.push({ kind: "open" });
    transport.onclose = (event) => received.push({ kind: "close", code: event.code });
    transport.onerror = () => received.push({ kind: "error" });
    transport.onmessage = (event) =>
      received.push({ kind: "message", data: typeof event.data === "string" ? JSON.parse(event.data) : event.data });
  });

  afterEach(() => {
    vi.useRealTimers();
  });

  it("opens the control socket at once and shows its state and buffer", () => {
    expect(socket.url).toBe("ws://127.0.0.1:8002/asr/stream?client_region=US");
    expect(socket.binaryType).toBe("arraybuffer");
    expect(transport.readyState).toBe(SpeechTransport.CONNECTING);
    socket.open();
    socket.bufferedAmount = 640;
    expect([transport.readyState, transport.bufferedAmount]).toEqual([SpeechTransport.OPEN, 640]);
    expect(received).toEqual([{ kind: "open" }]);
    expect(transport.finalResultTimeoutMs).toBe(10000);
  });

  it('adds the requested region and the protocol version to "run-task" and forwards other frames unchanged', () => {
    socket.open();
    const runTask = {
      header: { action: "run-task", task_id: "t1", streaming: "duplex" },
      payload: { task_group: "audio", task: "asr", function: "recognition", parameters: { format: "pcm", sample_rate: 16000 }, language_code: "en-US", input: {} },
    };
    transport.send(JSON.stringify(runTask));
    transport.send(JSON.stringify({ header: { action: "run-task", task_id: "t2", streaming: "duplex" } }));
    const finish = JSON.stringify({ header: { action: "finish-task", task_id: "t1", streaming: "duplex" }, payload: { input: {} } });
    transport.send(finish);
    transport.send("not json at all");
    const audio = new Int8Array(6400);
    transport.send(audio);

    const [first, second] = socket.sent.slice(0, 2).map((frame) => JSON.parse(frame as string) as Record<string, unknown>);
    expect(first).toEqual({
      ...runTask,
      payload: { ...runTask.payload, parameters: { format: "pcm", sample_rate: 16000, azure_region: "japaneast", direct_speech_protocol: directSpeechProtocol } },
    });
    expect((second!.payload as { parameters: unknown }).parameters).toEqual({ azure_region: "japaneast", direct_speech_protocol: 2 });
    expect(socket.sent[2]).toBe(finish);
    expect(socket.sent[3]).toBe("not json at all");
    expect(socket.sent[4]).toBe(audio);
  });

  it("drops frames sent before the socket opens instead of throwing", () => {
    expect(() => transport.send(new Int8Array(2))).not.toThrow();
    expect(socket.sent).toEqual([]);
  });

  it('fails with "Speech authorization timed out" 30 s after opening when nothing arrives, then closes', () => {
    socket.open();
    vi.advanceTimersByTime(speechAuthorizationTimeoutMs - 1);
    expect(messages()).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(messages()).toEqual([{ header: { event: "task-failed", error_message: "Speech authorization timed out" } }]);
    expect(socket.readyState).toBe(FakeSocket.CLOSING);
    socket.finishClose(1000);
    socket.finishClose(1000);
    expect(received.map((r) => r.kind)).toEqual(["open", "message", "close"]);
  });

  it.each([
    { name: "task-started in the header", frame: { header: { event: "task-started", task_id: "t1" } }, passedOn: true },
    { name: "task-started at the top level", frame: { event: "task-started", header: { task_id: "t1" } }, passedOn: true },
  ])("$name ends the authorisation wait and is passed on", ({ frame, passedOn }) => {
    socket.open();
    vi.advanceTimersByTime(10000);
    socket.receive(frame);
    vi.advanceTimersByTime(60000);
    expect(messages()).toEqual(passedOn ? [frame] : []);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('fails with "Invalid speech response" on a text frame that is not JSON', () => {
    socket.open();
    socket.receive("<html>502 Bad Gateway</html>");
    expect(messages()).toEqual([{ header: { event: "task-failed", error_message: "Invalid speech response" } }]);
    expect(socket.readyState).toBe(FakeSocket.CLOSING);
    socket.receive({ header: { event: "task-started" } });
    expect(messages()).toHaveLength(1);
  });

  it("passes binary frames and other events on unchanged; closes after passing on a task-failed", () => {
    socket.open();
    const buffer = new ArrayBuffer(8);
    socket.receive(buffer);
    const result = { header: { event: "result-generated", task_id: "t1" }, payload: { output: { sentence: { text: "hi", end_time: null } } } };
    socket.receive(result);
    socket.receive({ error: "rate limited" });
    const failed = { header: { event: "task-failed", task_id: "t1", error_code: "InternalError", error_message: "Recognition task failed" } };
    socket.receive(failed);
    expect(messages()).toEqual([buffer, result, { error: "rate limited" }, failed]);
    expect(socket.readyState).toBe(FakeSocket.CLOSING);
  });

  it('a "direct-speech" instruction for another provider ends the wait and fails with "Unsupported speech provider"', () => {
    socket.open();
    socket.receive({ header: { event: "direct-speech", task_id: "d1" }, direct: { provider: "other-vendor", token: "short-lived", language: "en-US" } });
    expect(messages()).toEqual([{ header: { event: "task-failed", error_message: "Unsupported speech provider" } }]);
    expect([transport.direct, transport.taskId]).toEqual([true, "d1"]);
    expect(socket.readyState).toBe(FakeSocket.CLOSING);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('a "direct-speech" instruction without a token fails with "Invalid speech authorization"', () => {
    socket.open();
    socket.receive({ header: { event: "direct-speech" }, direct: { provider: "elevenlabs", token: "" } });
    expect(messages()).toEqual([{ header: { event: "task-failed", error_message: "Invalid speech authorization" } }]);
    expect(transport.direct).toBe(false);
  });

  it('a "direct-speech" event without a direct object is passed on like any other and switches nothing', () => {
    socket.open();
    const frame = { header: { event: "direct-speech", task_id: "d1" } };
    socket.receive(frame);
    expect(messages()).toEqual([frame]);
    expect(transport.direct).toBe(false);
    expect(socket.readyState).toBe(FakeSocket.OPEN);
  });

  it('a "speech-token-refreshed" without an Azure session fails with "Invalid speech token refresh"', () => {
    socket.open();
    socket.receive({ header: { event: "speech-token-refreshed" }, direct: { provider: "azure", region: "westus2", token: "t", expires_in: 540 } });
    expect(messages()).toEqual([{ header: { event: "task-failed", error_message: "Invalid speech token refresh" } }]);
  });

  it("after close() a frame already in flight reaches nobody, and the close is reported once", () => {
    socket.open();
    transport.close(1000, "done");
    socket.receive({ header: { event: "task-started" } });
    transport.close();
    socket.finishClose(1000);
    expect(received.map((r) => r.kind)).toEqual(["open", "close"]);
    expect(socket.closeCalls[0]).toEqual({ code: 1000, reason: "done" });
    expect(vi.getTimerCount()).toBe(0);
  });

  it("a socket error reaches onerror without a synthetic event and nothing later changes anything", () => {
    socket.open();
    socket.fail();
    socket.receive({ header: { event: "task-started" } });
    vi.advanceTimersByTime(speechAuthorizationTimeoutMs);
    socket.finishClose(1006);
    expect(received).toEqual([{ kind: "open" }, { kind: "error" }, { kind: "close", code: 1006 }]);
  });
});
