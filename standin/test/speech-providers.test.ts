// The speech providers the control stream hands tasks to, over real
// WebSockets: the "direct-speech" instruction and its tokens, token renewal,
// the ElevenLabs-shaped realtime socket and the Azure-shaped socket.
import assert from "node:assert/strict";
import { after, before, beforeEach, describe, it } from "node:test";
import { WebSocket } from "ws";
import type { RunningStandin } from "../src/server.js";
import { asrUrl, control, resetAndSignIn, runTask, silence, speech, startTestStandin, StreamClient, waitFor } from "./helpers.js";

let standin: RunningStandin;
let base: string;
let token: string;
const taskId = "fedcba9876543210fedcba9876543210";
const sockets: { close(): void }[] = [];

before(async () => {
  standin = await startTestStandin();
  base = standin.url;
});
after(async () => {
  for (const socket of sockets) socket.close();
  await standin.close();
});
beforeEach(async () => {
  token = await resetAndSignIn(base);
});

/** Starts a task on the control stream with the given direct settings; returns the client and its instruction. */
async function directTask(direct: Record<string, unknown>, parameters: Record<string, unknown> = {}) {
  await control(base, "PUT", "/asr/config", { direct });
  const client = await StreamClient.connect(asrUrl(base, { client_region: "US", token, language_code: "en-US" }));
  sockets.push(client);
  client.send(runTask(taskId, parameters));
  const [instruction] = await client.waitForEvent("direct-speech");
  return { client, instruction };
}

/** A provider-socket client that keeps its text frames. */
class ProviderClient {
  readonly frames: string[] = [];
  closed: { code: number; reason: string } | null = null;
  constructor(readonly ws: WebSocket) {
    ws.on("message", (data) => this.frames.push(data.toString()));
    ws.on("close", (code, reason) => (this.closed = { code, reason: reason.toString() }));
    sockets.push(ws);
  }
  static async open(url: string): Promise<ProviderClient> {
    const client = new ProviderClient(new WebSocket(url));
    await new Promise<void>((resolve, reject) => {
      client.ws.on("open", () => resolve());
      client.ws.on("error", reject);
    });
    return client;
  }
  json(): any[] {
    return this.frames.map((frame) => JSON.parse(frame));
  }
}

function elevenLabsUrl(providerToken: string): string {
  const query = new URLSearchParams({
    model_id: "scribe_v2_realtime",
    token: providerToken,
    audio_format: "pcm_16000",
    commit_strategy: "vad",
    vad_silence_threshold_secs: "1",
    language_code: "en",
  });
  return `${base.replace(/^http/, "ws")}/v1/speech-to-text/realtime?${query}`;
}

function chunk(pcm: Buffer, extra: Record<string, unknown> = {}): string {
  return JSON.stringify({ message_type: "input_audio_chunk", audio_base_64: pcm.toString("base64"), sample_rate: 16000, ...extra });
}

describe("handing a task to a provider", () => {
  it("answers run-task with direct-speech and a token of its own instead of task-started", async () => {
    const { client, instruction } = await directTask({ provider: "elevenlabs", keyterms: ["hash map"], context: "Backend interview" });
    assert.deepEqual(instruction.header, { event: "direct-speech", task_id: taskId });
    assert.equal(instruction.direct.provider, "elevenlabs");
    assert.match(instruction.direct.token, /^el_[0-9a-f]{32}$/);
    assert.equal(instruction.direct.language, "en-US");
    assert.deepEqual(instruction.direct.keyterms, ["hash map"]);
    assert.deepEqual(client.events("task-started"), []);
  });

  it("an Azure task gets the requested region and a lifetime, and refresh-token renews the token", async () => {
    const { client, instruction } = await directTask({ provider: "azure", expires_in: 300 }, { azure_region: "japaneast" });
    assert.deepEqual(
      { ...instruction.direct, token: undefined },
      { provider: "azure", token: undefined, language: "en-US", region: "japaneast", expires_in: 300 },
    );
    client.send(JSON.stringify({ header: { action: "refresh-token" }, payload: {} }));
    const [renewed] = await client.waitForEvent("speech-token-refreshed");
    assert.equal(renewed.direct.provider, "azure");
    assert.equal(renewed.direct.region, "japaneast");
    assert.equal(renewed.direct.expires_in, 300);
    assert.match(renewed.direct.token, /^az_/);
    assert.notEqual(renewed.direct.token, instruction.direct.token);
  });

  it("fields given in the settings override what the stand-in fills in", async () => {
    const { instruction } = await directTask({ provider: "other-vendor", token: "" });
    assert.deepEqual(instruction.direct, { provider: "other-vendor", token: "", language: "en-US" });
  });
});

describe("ElevenLabs-shaped realtime socket", () => {
  it("starts the session, answers speech with partial and committed transcripts, and commits the rest on request", async () => {
    const { instruction } = await directTask({ provider: "elevenlabs" });
    const provider = await ProviderClient.open(elevenLabsUrl(instruction.direct.token));
    await waitFor(() => provider.json().some((f) => f.message_type === "session_started"), 15000, "session_started");
    const pcm = Buffer.concat([silence(300), await speech("What is a hash map?"), silence(1300)]);
    for (let at = 0; at < pcm.length; at += 6400) provider.ws.send(chunk(pcm.subarray(at, at + 6400)));
    await waitFor(() => provider.json().find((f) => f.message_type === "committed_transcript"), 30000, "a committed transcript");
    const transcripts = provider.json().filter((f) => f.message_type !== "session_started");
    assert.deepEqual(transcripts.at(-1), { message_type: "committed_transcript", text: "What is a hash map?" });
    assert.ok(transcripts.slice(0, -1).every((f) => f.message_type === "partial_transcript" && "What is a hash map?".startsWith(f.text)));
    assert.ok(transcripts.length > 1);

    // Nothing open: the commit answers with an empty committed transcript.
    provider.ws.send(chunk(Buffer.alloc(0), { commit: true }));
    await waitFor(() => provider.json().filter((f) => f.message_type === "committed_transcript").length === 2, 30000, "the empty commit");
    assert.deepEqual(provider.json().at(-1), { message_type: "committed_transcript", text: "" });

    const [socket] = (await control(base, "GET", "/sockets?path=/v1/speech-to-text/realtime")).sockets;
    assert.equal(socket.audioBytes, pcm.length);
    assert.match(socket.frames.find((f: { dir: string }) => f.dir === "in").data.audio_base_64, /^\(\d+ bytes\)$/);
  });

  it("speech still open when the commit comes is recognised before the committed transcript", async () => {
    const { instruction } = await directTask({ provider: "elevenlabs" });
    const provider = await ProviderClient.open(elevenLabsUrl(instruction.direct.token));
    const pcm = Buffer.concat([silence(300), await speech("Why do you want to work here?")]);
    provider.ws.send(chunk(pcm));
    provider.ws.send(chunk(Buffer.alloc(0), { commit: true }));
    await waitFor(() => provider.json().find((f) => f.message_type === "committed_transcript"), 30000, "a committed transcript");
    assert.deepEqual(provider.json().filter((f) => f.message_type === "committed_transcript"), [
      { message_type: "committed_transcript", text: "Why do you want to work here?" },
    ]);
  });

  it("refuses a token it did not hand out, or one revoked since, with auth_error and a close", async () => {
    for (const providerToken of ["el_0000", null]) {
      let url = elevenLabsUrl(providerToken ?? "");
      if (providerToken === null) {
        const { instruction } = await directTask({ provider: "elevenlabs" });
        await control(base, "POST", "/speech/tokens/revoke");
        url = elevenLabsUrl(instruction.direct.token);
      }
      const provider = await ProviderClient.open(url);
      await waitFor(() => provider.closed, 15000, "the close");
      assert.equal(provider.json()[0].message_type, "auth_error");
      assert.equal(provider.closed!.code, 1008);
    }
  });
});

/** A message of the Azure socket protocol: text (headers, blank line, body) or binary (2-byte header length first). */
function azureText(path: string, requestId: string, body: unknown): string {
  return `Path: ${path}\r\nX-RequestId: ${requestId}\r\nContent-Type: application/json\r\n\r\n${JSON.stringify(body)}`;
}

function azureAudio(requestId: string, pcm: Buffer): Buffer {
  const headers = Buffer.from(`Path: audio\r\nX-RequestId: ${requestId}\r\nContent-Type: audio/x-wav\r\n`, "utf8");
  const length = Buffer.alloc(2);
  length.writeUInt16BE(headers.length);
  return Buffer.concat([length, headers, pcm]);
}

function wavHeader(): Buffer {
  const header = Buffer.alloc(44);
  header.write("RIFF", 0, "ascii");
  header.write("WAVE", 8, "ascii");
  return header;
}

function parseAzure(frame: string): { path: string; requestId: string; body: any } {
  const [head, body] = frame.split("\r\n\r\n");
  const headers = new Map(head!.split("\r\n").map((line) => [line.slice(0, line.indexOf(":")).toLowerCase(), line.slice(line.indexOf(":") + 1).trim()]));
  return { path: headers.get("path")!, requestId: headers.get("x-requestid")!, body: JSON.parse(body!) };
}

describe("Azure-shaped recognition socket", () => {
  it("runs a turn: start, hypotheses, the phrase with offsets in 100 ns, and the end after the empty audio message", async () => {
    const { instruction } = await directTask({ provider: "azure" });
    const query = new URLSearchParams({ language: "en-US", Authorization: `Bearer ${instruction.direct.token}` });
    const provider = await ProviderClient.open(`${base.replace(/^http/, "ws")}/speech/recognition/conversation/cognitiveservices/v1?${query}`);
    const requestId = "0123456789ABCDEF0123456789ABCDEF";
    provider.ws.send(azureText("speech.config", requestId, { context: {} }));
    provider.ws.send(azureAudio(requestId, wavHeader()));
    const pcm = Buffer.concat([silence(500), await speech("What is a hash map?"), silence(1300)]);
    for (let at = 0; at < pcm.length; at += 6400) provider.ws.send(azureAudio(requestId, pcm.subarray(at, at + 6400)));
    provider.ws.send(azureAudio(requestId, Buffer.alloc(0)));
    await waitFor(() => provider.frames.some((f) => parseAzure(f).path === "turn.end"), 30000, "turn.end");
    const messages = provider.frames.map(parseAzure);
    assert.ok(messages.every((m) => m.requestId === requestId));
    const paths = messages.map((m) => m.path);
    assert.deepEqual([paths[0], paths[1], ...paths.slice(-3)], ["turn.start", "speech.startDetected", "speech.phrase", "speech.endDetected", "turn.end"]);
    assert.ok(paths.includes("speech.hypothesis"));
    const phrase = messages.find((m) => m.path === "speech.phrase")!.body;
    assert.equal(phrase.RecognitionStatus, "Success");
    assert.equal(phrase.DisplayText, "What is a hash map?");
    // The speech starts after the 500 ms of silence (less the VAD's pre-roll).
    assert.ok(phrase.Offset >= 1_000_000 && phrase.Offset <= 6_000_000, `offset ${phrase.Offset}`);
    assert.ok(phrase.Duration > 0);
  });

  it("closes a connection whose token was not handed out", async () => {
    const query = new URLSearchParams({ Authorization: "Bearer az_nothing" });
    const provider = await ProviderClient.open(`${base.replace(/^http/, "ws")}/speech/recognition/conversation/cognitiveservices/v1?${query}`);
    await waitFor(() => provider.closed, 15000, "the close");
    assert.equal(provider.closed!.code, 1008);
  });
});
