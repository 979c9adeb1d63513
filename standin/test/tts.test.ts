// The speech-synthesis stream over a real WebSocket: the task protocol, real
// MP3 audio of the text (decoded again here to check it holds speech), and
// the scripted failures.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, beforeEach, describe, it } from "node:test";
import type { RunningStandin } from "../src/server.js";
import { control, queueScripts, resetAndSignIn, startTestStandin, StreamClient, waitFor } from "./helpers.js";

let standin: RunningStandin;
let base: string;
let token: string;

before(async () => {
  standin = await startTestStandin();
  base = standin.url;
});
after(() => standin.close());
beforeEach(async () => {
  token = await resetAndSignIn(base);
});

const ttsUrl = (query: Record<string, string>) => `${base.replace("http", "ws")}/tts/stream?${new URLSearchParams(query)}`;
const frame = (action: string, taskId: string, payload: Record<string, unknown>) => JSON.stringify({ header: { action, task_id: taskId, streaming: "duplex" }, payload });
const runTask = (taskId: string) =>
  frame("run-task", taskId, {
    task_group: "audio",
    task: "tts",
    function: "SpeechSynthesizer",
    model: "azure-neural",
    parameters: { text_type: "PlainText", voice: "", format: "mp3", sample_rate: 22050, volume: 50, rate: 1, pitch: 1 },
    input: {},
  });
const say = (taskId: string, text: string) => frame("continue-task", taskId, { input: { text } });
const finish = (taskId: string) => frame("finish-task", taskId, { input: {} });

async function open(): Promise<{ client: StreamClient; audio: Buffer[] }> {
  const client = await StreamClient.connect(ttsUrl({ client_region: "US", token }));
  assert.equal(client.unexpected, null);
  const audio: Buffer[] = [];
  client.ws.on("message", (data, isBinary) => {
    if (isBinary) audio.push(data as Buffer);
  });
  return { client, audio };
}

/** Mean absolute sample value of the decoded MP3 (16-bit). */
function decodedLevel(mp3: Buffer): { samples: number; level: number } {
  const file = join(mkdtempSync(join(tmpdir(), "tts-")), "audio.mp3");
  writeFileSync(file, mp3);
  const out = spawnSync("lame", ["--quiet", "--decode", "-t", file, "-"], { maxBuffer: 64 * 1024 * 1024 });
  assert.equal(out.status, 0, "lame decodes the audio");
  const pcm = out.stdout;
  let sum = 0;
  const samples = Math.floor(pcm.length / 2);
  for (let i = 0; i < samples; i++) sum += Math.abs(pcm.readInt16LE(i * 2));
  return { samples, level: samples ? sum / samples : 0 };
}

describe("/tts/stream", () => {
  it("speaks streamed text as MP3 in several segments while it is produced, then finishes", async () => {
    const { client, audio } = await open();
    client.send(runTask("t1"));
    await client.waitForEvent("task-started");
    client.send(say("t1", "Hello there. "));
    client.send(say("t1", "This answer is read aloud while it "));
    client.send(say("t1", "streams in"));
    client.send(finish("t1"));
    await client.waitForEvent("task-finished");
    assert.ok(audio.length > 1, `several audio frames (${audio.length})`);
    const mp3 = Buffer.concat(audio);
    assert.equal(mp3[0], 0xff, "starts on an MP3 frame");
    assert.equal(mp3[1]! & 0xe0, 0xe0);
    const { samples, level } = decodedLevel(mp3);
    assert.ok(samples > 22050, `more than a second of audio (${samples} samples)`);
    assert.ok(level > 300, `speech, not silence (mean level ${level.toFixed(0)})`);
    const { tasks } = await control(base, "GET", "/tts/tasks");
    assert.deepEqual(tasks[0].texts, ["Hello there. ", "This answer is read aloud while it ", "streams in"]);
    assert.equal(tasks[0].state, "finished");
    client.close();
  });

  it("refuses a socket without the region or a session", async () => {
    for (const [query, status] of [
      [{ token }, 400],
      [{ client_region: "US" }, 401],
      [{ client_region: "US", token: "bw_nope" }, 401],
    ] as const) {
      const client = await StreamClient.connect(ttsUrl(query));
      assert.equal(client.unexpected?.status, status, JSON.stringify(Object.keys(query)));
    }
  });

  it("fails a task that is not speech synthesis in mp3", async () => {
    const { client } = await open();
    client.send(frame("run-task", "t2", { task_group: "audio", task: "tts", function: "SpeechSynthesizer", parameters: { format: "wav" } }));
    const [failed] = await client.waitForEvent("task-failed");
    assert.equal(failed.header.error_message, "only mp3 is offered");
    client.close();
  });

  const scripted: [string, Record<string, unknown>, (client: StreamClient) => Promise<void>][] = [
    [
      "task-failed at run-task",
      { at: "run-task", action: "task-failed", error_code: "E42", error_message: "voice unavailable" },
      async (client) => {
        const [failed] = await client.waitForEvent("task-failed");
        assert.equal(failed.header.error_code, "E42");
        assert.equal(client.events("task-started").length, 0);
      },
    ],
    [
      "a quota refusal at the first text",
      { at: "text", action: "quota" },
      async (client) => {
        client.send(say("t3", "One sentence."));
        const [failed] = await client.waitForEvent("task-failed");
        assert.equal(failed.header.error_code, "Throttling.RateQuota");
      },
    ],
    [
      "a cut connection after the first audio frame",
      { at: "audio", action: "cut" },
      async (client) => {
        client.send(say("t3", "This will be cut."));
        client.send(finish("t3"));
        const closed = await client.waitForClose();
        assert.equal(closed.code, 1006);
        assert.equal(client.events("task-finished").length, 0);
      },
    ],
  ];
  for (const [name, fault, check] of scripted) {
    it(`plays a scripted fault: ${name}`, async () => {
      await queueScripts(base, "/tts/stream", "fault", fault);
      const { client } = await open();
      client.send(runTask("t3"));
      if (fault.at !== "run-task") await client.waitForEvent("task-started");
      await check(client);
      client.close();
    });
  }

  it("a fault is taken by one task only; the next task speaks", async () => {
    await queueScripts(base, "/tts/stream", "fault", { at: "run-task", action: "quota" });
    const { client, audio } = await open();
    client.send(runTask("a"));
    await client.waitForEvent("task-failed");
    client.send(runTask("b"));
    await client.waitForEvent("task-started");
    client.send(say("b", "Again."));
    client.send(finish("b"));
    await client.waitForEvent("task-finished");
    await waitFor(() => audio.length > 0, 5000, "audio");
    client.close();
  });
});
