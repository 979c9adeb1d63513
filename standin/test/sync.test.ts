// The session-sync relay over real WebSockets and HTTP: host and viewers of a
// record, the relayed messages, the answer stream's chunks, the commands,
// the record's end, short-token expiry and replaced connections.
import assert from "node:assert/strict";
import { after, before, beforeEach, describe, it } from "node:test";
import type { RunningStandin } from "../src/server.js";
import { control, queueScripts, resetAndSignIn, signedInToken, startTestStandin, StreamClient, waitFor } from "./helpers.js";

let standin: RunningStandin;
let base: string;
let token: string;
let recordId: number;
let shortToken: string;

before(async () => {
  standin = await startTestStandin();
  base = standin.url;
});
after(() => standin.close());

async function call(method: string, path: string, body?: unknown, headers: Record<string, string> = { "jwt-token": token }) {
  const reply = await fetch(base + path, {
    method,
    headers: { "Content-Type": "application/json", ...headers },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await reply.text();
  return { status: reply.status, body: text ? JSON.parse(text) : null };
}

beforeEach(async () => {
  token = await resetAndSignIn(base);
  recordId = (await call("POST", "/copilot/create", { company: "Acme", position: "Engineer", interview_type: 1 })).body.record_id;
  await call("POST", "/copilot/start", { record_id: recordId });
  shortToken = (await call("GET", "/login/generate_short_token")).body.short_token;
});

const socketUrl = (path: string, query: Record<string, string>) => `${base.replace("http", "ws")}${path}?${new URLSearchParams(query)}`;
const host = (t = shortToken) => StreamClient.connect(socketUrl("/copilot/sync_host", { record_id: String(recordId), short_token: t, client_region: "US" }));
const viewer = (t = shortToken) => StreamClient.connect(socketUrl("/copilot/sync", { record_id: String(recordId), short_token: t, client_region: "US" }));
const ofType = (client: StreamClient, type: string) => client.messages.filter((m) => m.type === type);
const waitType = (client: StreamClient, type: string, count = 1) =>
  waitFor(() => (ofType(client, type).length >= count ? ofType(client, type) : null), 15000, `${count} × ${type}`);

describe("session sync relay", () => {
  it("relays the host's pending question and acknowledgements to every viewer, and answers pings", async () => {
    const h = await host();
    const v1 = await viewer();
    const v2 = await viewer();
    h.send(JSON.stringify({ type: "interview_pending", content: { id: "m1", text: "What is a hash map", canAnswer: true } }));
    h.send(JSON.stringify({ type: "answer_now_ack", content: { message_id: "m1", status: "submitted" } }));
    for (const v of [v1, v2]) {
      const [pending] = await waitType(v, "interview_pending");
      assert.deepEqual(pending.content, { id: "m1", text: "What is a hash map", canAnswer: true });
      await waitType(v, "answer_now_ack");
    }
    v1.send(JSON.stringify({ type: "ping", time: Date.now() }));
    await waitFor(() => v1.messages.find((m) => m.type === "system" && m.content === "pong"), 5000, "pong");
    for (const c of [h, v1, v2]) c.close();
  });

  it("streams an answered question's chunks to the viewers under one session id", async () => {
    const v = await viewer();
    await queueScripts(base, "/copilot/question", "stream", { think: ["Hm."], pieces: ["A hash map ", "maps keys."] });
    const reply = await fetch(`${base}/copilot/question`, {
      method: "POST",
      headers: { "jwt-token": token },
      body: JSON.stringify({ question: "What is a hash map", record_id: recordId }),
    });
    await reply.text();
    const answers = await waitType(v, "answer", 2);
    const [question] = ofType(v, "question");
    assert.equal(question.content, "What is a hash map");
    assert.equal(question.is_end, true);
    const [think] = ofType(v, "think");
    assert.equal(think.content, "Hm.");
    assert.deepEqual(answers.map((a) => a.content), ["A hash map ", "maps keys."]);
    assert.equal(answers[1].is_end, true);
    assert.ok(Number.isInteger(question.time));
    assert.equal(new Set([question, think, ...answers].map((m) => m.session_id)).size, 1);
    v.close();
  });

  it("sends viewer commands to the host with an id, and says whether the other side is online", async () => {
    const viewerHeaders = { "Short-Token": shortToken };
    const offline = await call("POST", "/copilot/sync_command", { record_id: recordId, target: "host", command: "screenshot", action: "fullscreen" }, viewerHeaders);
    assert.deepEqual(offline, { status: 200, body: { connected: false } });
    const h = await host();
    const v = await viewer();
    const online = await call("POST", "/copilot/sync_command", { record_id: recordId, target: "host", command: "answer_now", action: "submit", payload: { message_id: "m1" } }, viewerHeaders);
    assert.equal(online.body.connected, true);
    const [command] = await waitType(h, "command");
    assert.equal(command.content.command, "answer_now");
    assert.deepEqual(command.content.payload, { message_id: "m1" });
    assert.match(command.content.command_id, /^[0-9a-f]{16}$/);
    const scroll = await call("POST", "/copilot/sync_command", { record_id: recordId, command: "scroll", action: "down", payload: { target: "content", unit: "px", amount: 200 } });
    assert.equal(scroll.body.connected, true);
    const [relayed] = await waitType(v, "command");
    assert.equal(relayed.content.action, "down");
    assert.equal(ofType(h, "command").length, 1);
    h.close();
    v.close();
  });

  it("refuses commands without a session or token, and for a record that is not running", async () => {
    const none = await call("POST", "/copilot/sync_command", { record_id: recordId, command: "screenshot", action: "fullscreen" }, {});
    assert.equal(none.status, 401);
    await call("POST", "/copilot/finish", { record_id: recordId });
    const ended = await call("POST", "/copilot/sync_command", { record_id: recordId, target: "host", command: "screenshot", action: "fullscreen" }, { "Short-Token": shortToken });
    assert.equal(ended.status, 400);
    assert.equal(ended.body.message, "record is not in progress");
  });

  it("finishing the record tells host and viewers and closes them with 4001", async () => {
    const h = await host();
    const v = await viewer();
    await call("POST", "/copilot/finish", { record_id: recordId });
    for (const c of [h, v]) {
      const [ended] = await waitType(c, "lifecycle");
      assert.deepEqual(ended.content, { event: "record_ended", status: 2 });
      assert.equal((await c.waitForClose()).code, 4001);
    }
  });

  it("the viewer reads the record with its short token; an expired token is refused everywhere", async () => {
    const detail = await call("GET", `/copilot/detail?record_id=${recordId}`, undefined, { "Short-Token": shortToken });
    assert.equal(detail.status, 200);
    assert.equal(detail.body.info.company, "Acme");
    const v = await viewer();
    await control(base, "POST", "/sync/short_tokens/expire");
    assert.equal((await v.waitForClose()).code, 1008);
    assert.equal((await call("GET", `/copilot/detail?record_id=${recordId}`, undefined, { "Short-Token": shortToken })).status, 401);
    assert.equal((await viewer()).unexpected?.status, 401);
  });

  it("short tokens expire after the life the control API sets", async () => {
    await control(base, "PUT", "/sync/short_tokens", { ttlMs: 50 });
    const brief = (await call("GET", "/login/generate_short_token")).body.short_token;
    await waitFor(async () => (await call("GET", `/copilot/detail?record_id=${recordId}`, undefined, { "Short-Token": brief })).status === 401 || null, 5000, "expiry");
    assert.equal((await viewer(brief)).unexpected?.status, 401);
  });

  it("another user's token opens nothing: the socket, the record and the commands are forbidden", async () => {
    const other = await signedInToken(base, "other@example.com");
    const otherShort = (await call("GET", "/login/generate_short_token", undefined, { "jwt-token": other })).body.short_token;
    const forbidden = { code: 1211, message: "This sync link does not open this record" };
    const refused = await viewer(otherShort);
    assert.equal(refused.unexpected?.status, 403);
    assert.deepEqual(JSON.parse(refused.unexpected!.body), forbidden);
    assert.equal((await host(otherShort)).unexpected?.status, 403);
    // A record id nobody has reads the same, so a token tells nothing about other users' records.
    for (const id of [recordId, recordId + 1000]) {
      assert.deepEqual(await call("GET", `/copilot/detail?record_id=${id}`, undefined, { "Short-Token": otherShort }), { status: 403, body: forbidden });
    }
    const command = await call("POST", "/copilot/sync_command", { record_id: recordId, target: "host", command: "screenshot", action: "fullscreen" }, { "Short-Token": otherShort });
    assert.deepEqual(command, { status: 403, body: forbidden });
    // Signed in, another user's record still reads as absent.
    assert.equal((await call("GET", `/copilot/detail?record_id=${recordId}`, undefined, { "jwt-token": other })).status, 404);
  });

  const replacements: [string, () => Promise<{ old: StreamClient; fresh: StreamClient }>, string][] = [
    [
      "a newer host replaces the older one",
      async () => {
        const old = await host();
        return { old, fresh: await host() };
      },
      "Another device has connected to this session.",
    ],
    [
      "with one viewer allowed, a newer viewer replaces the older one (in Chinese)",
      async () => {
        await control(base, "PUT", "/sync/config", { singleViewer: true, replacedLanguage: "zh" });
        const old = await viewer();
        return { old, fresh: await viewer() };
      },
      "连接已被新设备替换",
    ],
    [
      "the control route replaces a viewer",
      async () => {
        const old = await viewer();
        await control(base, "POST", "/sync/replace", { record_id: recordId, endpoint: "viewer" });
        return { old, fresh: old };
      },
      "Another device has connected to this session.",
    ],
  ];
  for (const [name, make, notice] of replacements) {
    it(name, async () => {
      const { old, fresh } = await make();
      const [system] = await waitType(old, "system");
      assert.equal(system.content, notice);
      await old.waitForClose();
      if (fresh !== old) {
        assert.equal(fresh.closed, null);
        fresh.close();
      }
    });
  }

  it("sends heartbeats at the configured pace", async () => {
    await control(base, "PUT", "/sync/config", { heartbeatMs: 30 });
    const v = await viewer();
    await waitType(v, "heartbeat", 2);
    v.close();
  });
});
