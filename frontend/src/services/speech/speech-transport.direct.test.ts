// @vitest-environment jsdom
/**
 * The transport's provider sessions on fake sockets and a fake Azure chunk,
 * with a fake clock: start, audio, results as control events, finish,
 * failures and token renewal.
 */
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AzureSentence, AzureSpeechCallbacks } from "./azure-speech-transport";
import { elevenLabsRealtimeUrl } from "./elevenlabs";
import { SpeechTransport, type AzureSpeechModule } from "./speech-transport";
import { FakeSocket, installFakeSockets } from "./testing/fake-socket";

const ORIGIN = "ws://127.0.0.1:9";

type Message = Record<string, any>;

class FakeAzure {
  static instances: FakeAzure[] = [];
  static failConstruction = false;
  sent: number[] = [];
  renewed: string[] = [];
  finishCalls = 0;
  closed = false;
  drainMs = 0;
  constructor(
    readonly direct: Record<string, unknown>,
    readonly callbacks: AzureSpeechCallbacks,
  ) {
    if (FakeAzure.failConstruction) throw new Error("Invalid Azure speech authorization");
    FakeAzure.instances.push(this);
  }
  send(pcm: ArrayBufferView): void {
    if (pcm.byteLength % 2 !== 0) throw new Error("Speech audio must be 16-bit PCM");
    this.sent.push(pcm.byteLength);
  }
  renew(token: string): void {
    this.renewed.push(token);
  }
  finish(): number {
    this.finishCalls += 1;
    return this.drainMs;
  }
  close(): void {
    this.closed = true;
  }
}

let transport: SpeechTransport;
let control: FakeSocket;
let received: Message[];
let closes: number;
let loadAzure: () => Promise<AzureSpeechModule>;

function create(): void {
  transport = new SpeechTransport("ws://127.0.0.1:8002/asr/stream?client_region=US", {
    region: () => "westus2",
    elevenLabsOrigin: ORIGIN,
    loadAzure: () => loadAzure(),
  });
  control = FakeSocket.latest();
  received = [];
  closes = 0;
  transport.onmessage = (event) => received.push(JSON.parse(event.data as string) as Message);
  transport.onclose = () => (closes += 1);
  control.open();
}

function direct(fields: Record<string, unknown>): void {
  control.receive({ header: { event: "direct-speech", task_id: "task-1" }, direct: { token: "provider-token", language: "en-US", ...fields } });
}

/** Starts an ElevenLabs session and returns its socket. */
function elevenLabs(fields: Record<string, unknown> = {}): FakeSocket {
  direct({ provider: "elevenlabs", ...fields });
  const socket = FakeSocket.latest();
  socket.open();
  socket.receive({ message_type: "session_started", session_id: "s" });
  return socket;
}

async function azure(fields: Record<string, unknown> = {}): Promise<FakeAzure> {
  direct({ provider: "azure", region: "westus2", expires_in: 540, ...fields });
  await settle();
  expect(FakeAzure.instances).toHaveLength(1);
  const session = FakeAzure.instances[0]!;
  session.callbacks.started();
  return session;
}

/** Lets the chunk's promise settle without moving the fake clock. */
async function settle(): Promise<void> {
  for (let i = 0; i < 5; i++) await Promise.resolve();
}

function events(): string[] {
  return received.map((m) => m.header.event);
}

function sentences(): Message[] {
  return received.filter((m) => m.header.event === "result-generated").map((m) => m.payload.output.sentence);
}

function failure(): string | undefined {
  return received.find((m) => m.header.event === "task-failed")?.header.error_message;
}

function finishTask(): void {
  transport.send(JSON.stringify({ header: { action: "finish-task", task_id: "t", streaming: "duplex" }, payload: { input: {} } }));
}

beforeEach(() => {
  vi.useFakeTimers();
  installFakeSockets();
  FakeAzure.instances = [];
  FakeAzure.failConstruction = false;
  loadAzure = () => Promise.resolve({ AzureSpeechTransport: FakeAzure as unknown as AzureSpeechModule["AzureSpeechTransport"] });
  create();
});

afterEach(() => {
  transport.close();
  vi.useRealTimers();
});

describe("the ElevenLabs address", () => {
  it.each([
    { language: "yue-CN", code: "yue", secondary: null },
    { language: "zh-CN", code: "zh", secondary: "en" },
    { language: "en-US", code: "en", secondary: "zh" },
    { language: "ja-JP", code: "ja", secondary: null },
    { language: "", code: null, secondary: null },
    { language: undefined, code: null, secondary: null },
  ])("language $language gives language_code $code and secondary_languages $secondary", ({ language, code, secondary }) => {
    const url = new URL(elevenLabsRealtimeUrl({ token: "tok", language }, "wss://provider.example"));
    expect(url.searchParams.get("language_code")).toBe(code);
    expect(url.searchParams.get("secondary_languages")).toBe(secondary);
  });

  it("carries the fixed query in order, then one keyterms key per term, all escaped", () => {
    const url = new URL(elevenLabsRealtimeUrl({ token: "a&b=c", language: "en-US", keyterms: ["C++", "hash map", 7] }, "wss://provider.example"));
    expect(url.origin + url.pathname).toBe("wss://provider.example/v1/speech-to-text/realtime");
    expect([...url.searchParams]).toEqual([
      ["model_id", "scribe_v2_realtime"],
      ["token", "a&b=c"],
      ["audio_format", "pcm_16000"],
      ["commit_strategy", "vad"],
      ["vad_silence_threshold_secs", "1"],
      ["language_code", "en"],
      ["secondary_languages", "zh"],
      ["keyterms", "C++"],
      ["keyterms", "hash map"],
    ]);
  });

  it("is built on the configured origin whatever the instruction carries", () => {
    direct({ provider: "elevenlabs", url: "wss://elsewhere.example", host: "elsewhere.example" });
    expect(new URL(FakeSocket.latest().url).origin).toBe(ORIGIN);
  });
});

describe("an ElevenLabs session", () => {
  it('starts on "session_started", keeps the control socket alive and turns transcripts into numbered results', () => {
    const socket = elevenLabs();
    expect(events()).toEqual(["task-started"]);
    expect(received[0]!.header).toEqual({ event: "task-started", task_id: "task-1", audio_stream_mode: "continuous" });
    vi.advanceTimersByTime(15000);
    expect(control.textFrames().filter((f) => f.header && (f.header as Message).action === "keepalive")).toEqual([{ header: { action: "keepalive" } }]);
    socket.receive({ message_type: "partial_transcript", text: "What is" });
    socket.receive({ message_type: "committed_transcript", text: "What is a hash map?" });
    socket.receive({ message_type: "committed_transcript", text: "" });
    socket.receive({ message_type: "partial_transcript", text: "" });
    socket.receive({ message_type: "committed_transcript", text: "Tell me about yourself." });
    expect(sentences()).toEqual([
      { text: "What is", index: 0, begin_time: 0, end_time: null, sentence_end: false },
      { text: "What is a hash map?", index: 0, begin_time: 0, end_time: 0, sentence_end: true },
      // The empty commit emitted nothing but still took number 1.
      { text: "Tell me about yourself.", index: 2, begin_time: 0, end_time: 0, sentence_end: true },
    ]);
  });

  it("sends audio as Base64 chunks, with the context once on the first, and drops audio before the socket opens", () => {
    direct({ provider: "elevenlabs", context: "Interview for a backend role" });
    const socket = FakeSocket.latest();
    transport.send(new Int8Array([1, 2]));
    socket.open();
    socket.receive({ message_type: "session_started" });
    const pcm = new Uint8Array([0, 1, 254, 255, 10, 20]);
    transport.send(pcm.subarray(2, 6));
    transport.send(pcm.buffer);
    expect(socket.textFrames()).toEqual([
      { message_type: "input_audio_chunk", audio_base_64: btoa(String.fromCharCode(254, 255, 10, 20)), sample_rate: 16000, previous_text: "Interview for a backend role" },
      { message_type: "input_audio_chunk", audio_base_64: btoa(String.fromCharCode(...pcm)), sample_rate: 16000 },
    ]);
    expect(control.binaryFrames()).toEqual([]);
    expect(transport.bufferedAmount).toBe(0);
    socket.bufferedAmount = 4096;
    expect(transport.bufferedAmount).toBe(4096);
  });

  it('"finish-task" with audio since the last commit sends the commit frame and the next committed transcript finishes', () => {
    const socket = elevenLabs();
    transport.send(new Int8Array(640));
    finishTask();
    expect(socket.textFrames().at(-1)).toEqual({ message_type: "input_audio_chunk", audio_base_64: "", sample_rate: 16000, commit: true });
    transport.send(new Int8Array(640));
    expect(socket.textFrames()).toHaveLength(2);
    expect(control.textFrames().some((f) => (f.header as Message)?.action === "finish-task")).toBe(false);
    socket.receive({ message_type: "committed_transcript", text: "Last words." });
    expect(events()).toEqual(["task-started", "result-generated", "task-finished"]);
    expect(control.readyState).toBe(FakeSocket.CLOSING);
    expect(socket.readyState).toBe(FakeSocket.CLOSING);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('"finish-task" with nothing sent since the last committed transcript finishes at once, without a commit frame', () => {
    const socket = elevenLabs();
    transport.send(new Int8Array(640));
    socket.receive({ message_type: "committed_transcript", text: "Done." });
    finishTask();
    expect(events()).toEqual(["task-started", "result-generated", "task-finished"]);
    expect(socket.textFrames()).toHaveLength(1);
  });

  it('a final transcript that never comes fails with "Speech final transcript timed out" after 8 s', () => {
    elevenLabs();
    transport.send(new Int8Array(640));
    finishTask();
    vi.advanceTimersByTime(7999);
    expect(failure()).toBeUndefined();
    vi.advanceTimersByTime(1);
    expect(failure()).toBe("Speech final transcript timed out");
  });

  it.each([
    { name: "a frame with an error field", act: (s: FakeSocket) => s.receive({ message_type: "whatever", error: "bad" }), text: "Speech provider rejected the session" },
    { name: "an auth_error", act: (s: FakeSocket) => s.receive({ message_type: "auth_error" }), text: "Speech provider rejected the session" },
    { name: "a transcriber_error", act: (s: FakeSocket) => s.receive({ message_type: "transcriber_error" }), text: "Speech provider rejected the session" },
    { name: "quota_exceeded", act: (s: FakeSocket) => s.receive({ message_type: "quota_exceeded" }), text: "Speech provider rejected the session" },
    { name: "rate_limited", act: (s: FakeSocket) => s.receive({ message_type: "rate_limited" }), text: "Speech provider rejected the session" },
    { name: "a frame that is not JSON", act: (s: FakeSocket) => s.receive("{oops"), text: "Invalid speech transcript" },
    { name: "a socket error", act: (s: FakeSocket) => s.fail(), text: "Speech provider connection failed" },
    { name: "the provider closing", act: (s: FakeSocket) => s.finishClose(1000), text: "Speech provider disconnected" },
    { name: "a blob of audio", act: () => transport.send(new Blob([new Uint8Array(2)])), text: "Unsupported audio format" },
    {
      name: "more than 1 MiB unsent in the socket",
      act: (s: FakeSocket) => {
        s.bufferedAmount = 1_048_577;
        transport.send(new Int8Array(2));
      },
      text: "Speech connection cannot keep up with audio",
    },
  ])("$name fails the session: $text", ({ act, text }) => {
    const socket = elevenLabs();
    act(socket);
    expect(failure()).toBe(text);
    expect(closes).toBe(0);
    expect(control.readyState).toBe(FakeSocket.CLOSING);
    expect(vi.getTimerCount()).toBe(0);
  });

  it("exactly 1 MiB unsent still takes audio, and unknown frames are ignored", () => {
    const socket = elevenLabs();
    socket.bufferedAmount = 1_048_576;
    transport.send(new Int8Array(2));
    socket.receive({ message_type: "something_new" });
    expect(failure()).toBeUndefined();
    expect(socket.textFrames()).toHaveLength(1);
  });

  it('a provider that does not start within 15 s fails with "Speech provider timed out"', () => {
    direct({ provider: "elevenlabs" });
    FakeSocket.latest().open();
    vi.advanceTimersByTime(14999);
    expect(failure()).toBeUndefined();
    vi.advanceTimersByTime(1);
    expect(failure()).toBe("Speech provider timed out");
  });

  it('a second "direct-speech" fails the transport with "Invalid speech authorization"', () => {
    elevenLabs();
    direct({ provider: "elevenlabs" });
    expect(failure()).toBe("Invalid speech authorization");
  });

  it('a renewed token during an ElevenLabs session fails with "Invalid speech token refresh"', () => {
    elevenLabs();
    control.receive({ header: { event: "speech-token-refreshed" }, direct: { provider: "azure", region: "westus2", token: "t2", expires_in: 540 } });
    expect(failure()).toBe("Invalid speech token refresh");
  });

  it("after the close, late provider frames reach nobody", () => {
    const socket = elevenLabs();
    transport.close();
    socket.receive({ message_type: "committed_transcript", text: "late" });
    socket.finishClose(1006);
    expect(events()).toEqual(["task-started"]);
  });
});

describe("an Azure session", () => {
  it("loads the chunk, starts, numbers its sentences and reports the longer final-result wait", async () => {
    const session = await azure({ phrases: ["hash map"] });
    expect(session.direct).toMatchObject({ region: "westus2", token: "provider-token", phrases: ["hash map"] });
    expect(transport.finalResultTimeoutMs).toBe(26000);
    const partial: AzureSentence = { text: "What", begin_time: 100, end_time: null, sentence_end: false };
    session.callbacks.sentence(partial);
    session.callbacks.sentence({ text: "What is it?", begin_time: 100, end_time: 900, sentence_end: true });
    session.callbacks.sentence({ text: "Next", begin_time: 1000, end_time: null, sentence_end: false });
    expect(events()).toEqual(["task-started", "result-generated", "result-generated", "result-generated"]);
    expect(sentences().map((s) => s.index)).toEqual([0, 0, 1]);
    expect(sentences()[1]).toEqual({ text: "What is it?", begin_time: 100, end_time: 900, sentence_end: true, index: 0 });
  });

  it("hands audio to the session and turns its refusals into failures", async () => {
    const session = await azure();
    transport.send(new Int8Array(6400));
    expect(session.sent).toEqual([6400]);
    transport.send(new Int8Array(3));
    expect(failure()).toBe("Speech audio must be 16-bit PCM");
    expect(session.closed).toBe(true);
  });

  it("a blob of audio fails with \"Unsupported audio format\"", async () => {
    await azure();
    transport.send(new Blob([new Uint8Array(2)]));
    expect(failure()).toBe("Unsupported audio format");
  });

  it("finish with queued audio waits 8 s plus the drain time, and the provider's stop finishes", async () => {
    const session = await azure();
    session.drainMs = 2000;
    finishTask();
    expect(session.finishCalls).toBe(1);
    transport.send(new Int8Array(2));
    expect(session.sent).toEqual([]);
    vi.advanceTimersByTime(9999);
    expect(failure()).toBeUndefined();
    session.callbacks.stopped();
    expect(events()).toEqual(["task-started", "task-finished"]);
  });

  it('a finish that never stops fails with "Speech final transcript timed out" at 8 s plus the drain time', async () => {
    const session = await azure();
    session.drainMs = 2000;
    finishTask();
    vi.advanceTimersByTime(10000);
    expect(failure()).toBe("Speech final transcript timed out");
  });

  it('a stop before any finish fails with "Speech provider disconnected"; a failure keeps its message', async () => {
    const session = await azure();
    session.callbacks.stopped();
    expect(failure()).toBe("Speech provider disconnected");
    create();
    FakeAzure.instances = [];
    const next = await azure();
    next.callbacks.failed("Azure speech connection failed or account quota was reached");
    expect(failure()).toBe("Azure speech connection failed or account quota was reached");
  });

  it.each([
    { name: "a region outside the allowed six", setup: () => (FakeAzure.failConstruction = true) },
    { name: "a chunk that does not load", setup: () => (loadAzure = () => Promise.reject(new Error("chunk failed"))) },
  ])("$name ends in \"Azure speech could not start\"", async ({ setup }) => {
    setup();
    direct({ provider: "azure", region: "centralindia" });
    await settle();
    expect(failure()).toBe("Azure speech could not start");
  });

  it("a transport closed while the chunk loads stops quietly", async () => {
    let release: (module: AzureSpeechModule) => void = () => {};
    loadAzure = () => new Promise((resolve) => (release = resolve));
    direct({ provider: "azure", region: "westus2" });
    transport.close();
    release({ AzureSpeechTransport: FakeAzure as unknown as AzureSpeechModule["AzureSpeechTransport"] });
    await settle();
    expect(FakeAzure.instances).toEqual([]);
    expect(received).toEqual([]);
  });

  it("renews the token over the control socket: refresh at lifetime − 120 s, deadline at the lifetime", async () => {
    const session = await azure({ expires_in: 180 });
    const refreshes = () => control.textFrames().filter((f) => (f.header as Message)?.action === "refresh-token");
    vi.advanceTimersByTime(59_999);
    expect(refreshes()).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(refreshes()).toEqual([{ header: { action: "refresh-token" }, payload: {} }]);
    control.receive({ header: { event: "speech-token-refreshed" }, direct: { provider: "azure", region: "westus2", token: "renewed", expires_in: 300 } });
    expect(session.renewed).toEqual(["renewed"]);
    // The first deadline (180 s) was replaced by the renewed lifetime.
    vi.advanceTimersByTime(299_999);
    expect(failure()).toBeUndefined();
    vi.advanceTimersByTime(1);
    expect(failure()).toBe("Speech authorization expired");
    expect(refreshes()).toHaveLength(2);
  });

  it("without a lifetime the refresh comes at 420 s", async () => {
    await azure({ expires_in: undefined });
    vi.advanceTimersByTime(419_999);
    expect(control.textFrames().some((f) => (f.header as Message)?.action === "refresh-token")).toBe(false);
    vi.advanceTimersByTime(1);
    expect(control.textFrames().some((f) => (f.header as Message)?.action === "refresh-token")).toBe(true);
  });

  it.each([179, 601, 0, "540"])('a lifetime of %s fails with "Invalid speech token lifetime"', async (expires_in) => {
    direct({ provider: "azure", region: "westus2", expires_in });
    await settle();
    expect(failure()).toBe("Invalid speech token lifetime");
  });

  it.each([
    { name: "another region", fields: { provider: "azure", region: "japaneast", token: "t" } },
    { name: "another provider", fields: { provider: "elevenlabs", region: "westus2", token: "t" } },
    { name: "an empty token", fields: { provider: "azure", region: "westus2", token: "" } },
  ])('a renewed token with $name fails with "Invalid speech token refresh"', async ({ fields }) => {
    await azure();
    control.receive({ header: { event: "speech-token-refreshed" }, direct: { expires_in: 540, ...fields } });
    expect(failure()).toBe("Invalid speech token refresh");
  });

  it("no refresh is asked for once the finish began; the deadline stays", async () => {
    await azure({ expires_in: 180 });
    finishTask();
    vi.advanceTimersByTime(8000);
    expect(control.textFrames().some((f) => (f.header as Message)?.action === "refresh-token")).toBe(false);
  });
});

describe("starting a provider session", () => {
  it.each([
    { provider: "other-vendor", text: "Unsupported speech provider" },
    { provider: "Azure", text: "Unsupported speech provider" },
  ])("provider $provider fails with $text", ({ provider, text }) => {
    direct({ provider });
    expect(failure()).toBe(text);
  });

  it("an absent provider means ElevenLabs", () => {
    direct({});
    expect(new URL(FakeSocket.latest().url).pathname).toBe("/v1/speech-to-text/realtime");
  });

  it("control messages other than finish-task are dropped once a provider session runs", () => {
    elevenLabs();
    const before = control.sent.length;
    transport.send(JSON.stringify({ header: { action: "run-task", task_id: "t2", streaming: "duplex" } }));
    transport.send("not json");
    expect(control.sent.length).toBe(before);
  });
});
