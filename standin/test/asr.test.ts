// The recognition stream over a real WebSocket: envelope, modes, checks on
// the address, the configured sentences and the scripted faults.
import assert from "node:assert/strict";
import { after, before, beforeEach, describe, it } from "node:test";
import type { RunningStandin } from "../src/server.js";
import {
  asrUrl,
  control,
  eventOf,
  finishTask,
  resetAndSignIn,
  runTask,
  silence,
  speech,
  startTestStandin,
  StreamClient,
  waitFor,
} from "./helpers.js";

let standin: RunningStandin;
let base: string;
let token: string;
const taskId = "0123456789abcdef0123456789abcdef";
const clients: StreamClient[] = [];

before(async () => {
  standin = await startTestStandin();
  base = standin.url;
});
after(async () => {
  for (const client of clients) client.close();
  await standin.close();
});
beforeEach(async () => {
  token = await resetAndSignIn(base);
});

async function connect(query: Record<string, string> = {}): Promise<StreamClient> {
  const client = await StreamClient.connect(asrUrl(base, { client_region: "US", token, language_code: "en-US", ...query }));
  clients.push(client);
  return client;
}

async function started(query: Record<string, string> = {}, parameters = {}): Promise<StreamClient> {
  const client = await connect(query);
  assert.equal(client.unexpected, null);
  client.send(runTask(taskId, parameters));
  await client.waitForEvent("task-started");
  return client;
}

function lastSocket() {
  return waitFor(async () => (await control(base, "GET", "/sockets?path=/asr/stream")).sockets.at(-1), 15000, "a recorded socket");
}

describe("recognition stream", () => {
  it("answers speech with partials before each final, in order, in the exact envelope", async () => {
    const client = await started({ record_id: "42" });
    const [startedEvent] = client.events("task-started");
    assert.deepEqual(startedEvent, {
      header: { event: "task-started", task_id: taskId, audio_stream_mode: "continuous" },
      payload: {},
    });

    client.sendAudio(
      Buffer.concat([
        silence(300),
        await speech("What is a hash map?"),
        silence(1300),
        await speech("I had cereal for breakfast this morning"),
        silence(1300),
        await speech("Tell me about your last project."),
        silence(1300),
      ]),
    );
    await waitFor(() => client.finals().length === 2, 30000, "two finals");
    client.send(finishTask(taskId));
    await client.waitForEvent("task-finished");

    const results = client.events("result-generated");
    for (const message of results) {
      assert.deepEqual(Object.keys(message), ["header", "payload"]);
      assert.deepEqual(message.header, { event: "result-generated", task_id: taskId });
    }
    const sentences = results.map((m) => m.payload.output.sentence);
    assert.deepEqual(
      sentences.map((s) => [s.index, s.text, s.sentence_end, s.end_time === null]),
      [
        [0, "What is", false, true],
        [0, "What is a", false, true],
        [0, "What is a hash map?", true, false],
        [1, "Tell me", false, true],
        [1, "Tell me about your", false, true],
        [1, "Tell me about your last project.", true, false],
      ],
    );
    const [first, second] = client.finals();
    assert.ok(first.begin_time >= 200 && first.begin_time < first.end_time, JSON.stringify(first));
    assert.ok(second.begin_time > first.end_time);
    for (const sentence of sentences) {
      assert.equal(typeof sentence.begin_time, "number");
      assert.equal(sentence.heartbeat, undefined);
    }
    const last = client.messages.at(-1);
    assert.deepEqual(last, { header: { event: "task-finished", task_id: taskId }, payload: {} });

    const socket = await lastSocket();
    assert.equal(socket.query.token, token);
    assert.equal(socket.query.client_region, "US");
    assert.equal(socket.query.record_id, "42");
    assert.ok(socket.audioBytes > 100000);
    assert.deepEqual(socket.recognitions.map((r: any) => r.sentences), [
      ["What is a hash map?"],
      [],
      ["Tell me about your last project."],
    ]);
    const runTaskFrame = socket.frames.find((f: any) => f.dir === "in" && f.type === "text");
    assert.equal(runTaskFrame.data.header.action, "run-task");
  });

  const finishCases = [
    { mode: "continuous", streamMode: "continuous", finals: ["Why do you want to work here?"] },
    { mode: "plain", streamMode: undefined, finals: [] },
  ];
  for (const { mode, streamMode, finals } of finishCases) {
    it(`on finish-task in ${mode} mode ${finals.length ? "flushes" : "drops"} speech still open`, async () => {
      await control(base, "PUT", "/asr/config", { mode });
      const client = await started();
      assert.equal(client.events("task-started")[0].header.audio_stream_mode, streamMode);
      client.sendAudio(Buffer.concat([silence(200), await speech("Why do you want to work here?")]));
      client.send(finishTask(taskId));
      await client.waitForEvent("task-finished");
      assert.deepEqual(client.finals().map((s) => s.text), finals);
      assert.equal(eventOf(client.messages.at(-1)), "task-finished");
    });
  }

  it("recognises the sentences set through the control API, on the next connection", async () => {
    const before = await started();
    await control(base, "PUT", "/asr/config", { sentences: ["Please pass the salt and pepper", "My favourite colour is green"] });
    const after = await started();
    const audio = Buffer.concat([silence(200), await speech("Please pass the salt and pepper"), silence(1300)]);
    before.sendAudio(audio);
    after.sendAudio(audio);
    await waitFor(() => after.finals().length === 1, 30000, "a final");
    assert.equal(after.finals()[0].text, "Please pass the salt and pepper");
    before.send(finishTask(taskId));
    await before.waitForEvent("task-finished");
    assert.deepEqual(before.finals(), []);
  });

  it("checks the other recognizer settings", async () => {
    for (const patch of [{ maxScoreGap: 0 }, { mode: "fast" }, { partials: -1 }, { vadThresholdDb: 3 }, { colour: "red" }]) {
      const reply = await fetch(`${base}/__control/asr/config`, {
        method: "PUT",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify(patch),
      });
      assert.equal(reply.status, 400, JSON.stringify(patch));
    }
    assert.equal((await control(base, "PUT", "/asr/config", { maxScoreGap: null })).maxScoreGap, null);
  });

  it("refuses a sentence list with words the recognizer cannot pronounce", async () => {
    const reply = await fetch(`${base}/__control/asr/config`, {
      method: "PUT",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ sentences: ["What is Kubernetesx?"] }),
    });
    assert.equal(reply.status, 400);
    const body = await reply.json();
    assert.equal(body.code, 1001);
    assert.deepEqual(body.unknown_words, ["kubernetesx"]);
    assert.equal((await control(base, "GET", "/asr/config")).sentences.length, 10);
  });

  it("shapes events as configured: top-level event, no index, prefetch, heartbeats", async () => {
    await control(base, "PUT", "/asr/config", {
      eventPlacement: "top",
      sentenceIndex: false,
      prefetch: true,
      heartbeatMs: 50,
    });
    const client = await started();
    assert.equal(client.events("task-started")[0].event, "task-started");
    assert.equal(client.events("task-started")[0].header.event, undefined);
    await waitFor(() => client.events("result-generated").some((m) => m.payload.output.sentence.heartbeat), 15000, "a heartbeat");
    client.sendAudio(Buffer.concat([silence(200), await speech("What is a binary search tree?"), silence(1300)]));
    await waitFor(() => client.finals().length === 1, 30000, "a final");
    const heard = client.events("result-generated").map((m) => m.payload.output.sentence).filter((s) => !s.heartbeat);
    assert.deepEqual(
      heard.map((s) => [s.text, s.prefetch ?? false, "index" in s]),
      [
        ["What is", false, false],
        ["What is a binary", true, false],
        ["What is a binary search tree?", false, false],
      ],
    );
    const beat = client.events("result-generated").find((m) => m.payload.output.sentence.heartbeat).payload.output.sentence;
    assert.deepEqual({ ...beat, begin_time: 0 }, { text: "", begin_time: 0, end_time: null, sentence_end: false, heartbeat: true });
  });

  it("without finals, a sentence ends as a partial of its whole text", async () => {
    await control(base, "PUT", "/asr/config", { finals: false });
    const client = await started();
    client.sendAudio(Buffer.concat([silence(200), await speech("What is a binary search tree?"), silence(1300)]));
    const whole = () => client.events("result-generated").some((m) => m.payload.output.sentence.text === "What is a binary search tree?");
    await waitFor(whole, 30000, "the whole sentence");
    const heard = client.events("result-generated").map((m) => m.payload.output.sentence);
    assert.deepEqual(
      heard.map((s) => [s.text, s.sentence_end]),
      [
        ["What is", false],
        ["What is a binary", false],
        ["What is a binary search tree?", false],
      ],
    );
    // The recognition is recorded, so a test can tell that nothing more will come.
    await waitFor(async () => (await lastSocket()).recognitions.length === 1, 10000, "the recorded recognition");
    assert.deepEqual(client.finals(), []);
  });

  const upgradeCases: { name: string; query: Record<string, string | null>; status: number; code: number }[] = [
    { name: "without a token", query: { token: null }, status: 401, code: 1107 },
    { name: "with an unknown token", query: { token: "bw_" + "A".repeat(43) }, status: 401, code: 1107 },
    { name: "with a malformed token", query: { token: "nonsense" }, status: 401, code: 1107 },
    { name: "without client_region", query: { client_region: null }, status: 400, code: 1001 },
  ];
  for (const { name, query, status, code } of upgradeCases) {
    it(`refuses the upgrade ${name}`, async () => {
      const url = new URL(asrUrl(base, { client_region: "US", token }));
      for (const [key, value] of Object.entries(query)) {
        if (value === null) url.searchParams.delete(key);
        else url.searchParams.set(key, value);
      }
      const client = await StreamClient.connect(url.toString());
      clients.push(client);
      assert.equal(client.unexpected?.status, status);
      assert.equal(JSON.parse(client.unexpected!.body).code, code);
      const socket = await lastSocket();
      assert.equal(socket.state, "refused");
      assert.equal(socket.refusedStatus, status);
    });
  }

  it("lets any token in when told to", async () => {
    await control(base, "PUT", "/asr/config", { requireToken: false });
    const client = await started({ token: "whatever" });
    assert.equal(client.events("task-started").length, 1);
  });

  const badMessages: { name: string; frame: string; message: RegExp }[] = [
    { name: "a run-task at another sample rate", frame: runTask(taskId, { sample_rate: 8000 }), message: /sample_rate 16000/ },
    { name: "a run-task without task_id", frame: runTask(""), message: /task_id/ },
    { name: "a frame that is not JSON", frame: "hello", message: /JSON/ },
    { name: "finish-task before any task", frame: finishTask(taskId), message: /no task/ },
  ];
  for (const { name, frame, message } of badMessages) {
    it(`answers ${name} with task-failed`, async () => {
      const client = await connect();
      client.send(frame);
      const [failed] = await client.waitForEvent("task-failed");
      assert.match(failed.header.error_message, message);
      assert.equal(failed.header.error_code, "InvalidParameter");
    });
  }

  it("answers finish-task for another task with task-failed", async () => {
    const client = await started();
    client.send(finishTask("f".repeat(32)));
    const [failed] = await client.waitForEvent("task-failed");
    assert.match(failed.header.error_message, /another task/);
  });
});

describe("scripted faults of the recognition stream", () => {
  const queueFault = (fault: Record<string, unknown>, times?: number) =>
    control(base, "POST", "/replies", { path: "/asr/stream", fault, ...(times !== undefined && { times }) });

  it("refuses the upgrade with the scripted status", async () => {
    await queueFault({ at: "upgrade", action: "refuse", status: 503, body: { code: 1005, message: "down" } });
    const client = await connect();
    assert.equal(client.unexpected?.status, 503);
    assert.deepEqual(JSON.parse(client.unexpected!.body), { code: 1005, message: "down" });
    const next = await connect();
    assert.equal(next.unexpected, null, "a fault is used once");
  });

  it("never starts the task", async () => {
    await queueFault({ at: "run-task", action: "silence" });
    const client = await connect();
    client.send(runTask(taskId));
    client.sendAudio(await speech("What is a hash map?"));
    client.send(finishTask(taskId));
    const socket = await waitFor(
      async () => {
        const entry = await lastSocket();
        return entry.frames.filter((f: any) => f.dir === "in").length >= 3 ? entry : null;
      },
      15000,
      "the frames to arrive",
    );
    assert.equal(socket.scripted, "silence at run-task");
    assert.deepEqual(socket.frames.filter((f: any) => f.dir === "out"), []);
    assert.deepEqual(client.messages, []);
  });

  const failing: { name: string; fault: Record<string, unknown>; drive: (c: StreamClient) => Promise<void> }[] = [
    { name: "at run-task", fault: { at: "run-task", action: "task-failed", error_message: "quota", error_code: "Throttled" }, drive: async () => {} },
    {
      name: "after the third audio frame",
      fault: { at: "audio", count: 3, action: "task-failed", error_message: "decoder broke" },
      drive: async (c) => c.sendAudio(silence(1000)),
    },
    { name: "at finish-task", fault: { at: "finish-task", action: "task-failed", error_message: "no final" }, drive: async (c) => c.send(finishTask(taskId)) },
  ];
  for (const { name, fault, drive } of failing) {
    it(`fails the task ${name}`, async () => {
      await queueFault(fault);
      const client = await connect();
      client.send(runTask(taskId));
      if (fault.at !== "run-task") await client.waitForEvent("task-started");
      await drive(client);
      const [failed] = await client.waitForEvent("task-failed");
      assert.equal(failed.header.task_id, taskId);
      assert.equal(failed.header.error_message, fault.error_message);
      assert.equal(failed.header.error_code, fault.error_code ?? "InternalError");
      assert.equal(client.events("task-finished").length, 0);
    });
  }

  const closing: { name: string; fault: Record<string, unknown>; code: number; reason: string }[] = [
    { name: "cuts the connection without a close frame", fault: { at: "audio", action: "drop" }, code: 1006, reason: "" },
    { name: "closes with the scripted code", fault: { at: "task-started", action: "close", code: 4000, reason: "bye" }, code: 4000, reason: "bye" },
    { name: "closes after the first final", fault: { at: "sentence", action: "close", code: 1011 }, code: 1011, reason: "" },
  ];
  for (const { name, fault, code, reason } of closing) {
    it(name, async () => {
      await queueFault(fault);
      const client = await connect();
      client.send(runTask(taskId));
      await client.waitForEvent("task-started");
      client.sendAudio(Buffer.concat([silence(200), await speech("What is a hash map?"), silence(1300), await speech("What is a hash map?"), silence(1300)]));
      const closed = await client.waitForClose();
      assert.deepEqual(closed, { code, reason });
      assert.ok(client.finals().length <= 1);
      if (fault.at === "sentence") assert.equal(client.finals().length, 1);
      const socket = await waitFor(async () => ((await lastSocket()).state === "closed" ? lastSocket() : null));
      assert.equal(socket.closedBy, "server");
    });
  }

  it("sends scripted frames instead of task-started, and error reports beside it", async () => {
    const direct = { header: { event: "direct-speech", task_id: taskId }, direct: { provider: "azure", token: "t", region: "westus2" } };
    await control(base, "POST", "/replies", {
      replies: [
        { path: "/asr/stream", fault: { at: "run-task", action: "send", frames: [direct, "not json"] } },
        { path: "/asr/stream", fault: { at: "task-started", action: "error-report", error: "hot words unavailable" } },
      ],
    });
    const first = await connect();
    first.send(runTask(taskId));
    await waitFor(() => first.messages.length === 2, 15000, "the scripted frames");
    assert.deepEqual(first.messages, [direct, "not json"]);
    const socket = await waitFor(async () => {
      const entry = await lastSocket();
      return entry.frames.filter((f: any) => f.dir === "out").length === 2 ? entry : null;
    });
    assert.equal(socket.frames.filter((f: any) => f.dir === "out")[1].data, "not json");
    assert.equal(first.events("task-started").length, 0);

    const second = await connect();
    second.send(runTask(taskId));
    await waitFor(() => second.messages.length === 2, 15000, "task-started and the error report");
    assert.deepEqual(second.messages.map((m) => eventOf(m) ?? m.error), ["task-started", "hot words unavailable"]);
  });

  it("applies a fault to as many connections as scripted", async () => {
    await queueFault({ at: "upgrade", action: "refuse", status: 500 }, 2);
    assert.deepEqual((await control(base, "GET", "/replies")).replies.length, 1);
    const statuses = [];
    for (let i = 0; i < 3; i++) statuses.push((await connect()).unexpected?.status ?? 101);
    assert.deepEqual(statuses, [500, 500, 101]);
  });

  const badFaults = [
    { at: "upgrade", action: "close" },
    { at: "audio", action: "refuse" },
    { at: "later", action: "drop" },
    { at: "open", action: "send" },
    { at: "open", action: "close", code: 1006 },
  ];
  for (const fault of badFaults) {
    it(`refuses the fault ${JSON.stringify(fault)}`, async () => {
      const reply = await fetch(`${base}/__control/replies`, {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ path: "/asr/stream", fault }),
      });
      assert.equal(reply.status, 400);
      assert.equal((await reply.json()).code, 1001);
    });
  }
});
