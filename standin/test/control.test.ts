// CORS, recording, queued replies and reset, over real HTTP.
import assert from "node:assert/strict";
import { after, before, beforeEach, describe, it } from "node:test";
import type { RunningStandin } from "../src/server.js";
import { control, signedInToken, startTestStandin } from "./helpers.js";

let standin: RunningStandin;
let base: string;

before(async () => {
  standin = await startTestStandin({ extraOrigins: ["http://127.0.0.1:4173/"] });
  base = standin.url;
});
after(() => standin.close());
beforeEach(() => control(base, "POST", "/reset"));

describe("CORS", () => {
  const origins: [string, boolean][] = [
    ["brindlow://localhost", true],
    ["http://localhost:5173", true],
    ["http://127.0.0.1:5173", true],
    ["http://127.0.0.1:4173", true],
    ["http://127.0.0.1:5174", false],
    ["https://localhost:5173", false],
    ["http://localhost:5173.evil.example", false],
    ["null", false],
  ];
  for (const [origin, allowed] of origins) {
    it(`${allowed ? "allows" : "refuses"} ${origin}`, async () => {
      const reply = await fetch(base + "/auth/methods", { headers: { Origin: origin } });
      assert.equal(reply.headers.get("access-control-allow-origin"), allowed ? origin : null);
      assert.equal(reply.headers.get("access-control-allow-credentials"), allowed ? "true" : null);
      assert.match(reply.headers.get("vary") ?? "", /Origin/);

      const preflight = await fetch(base + "/user/info", {
        method: "OPTIONS",
        headers: { Origin: origin, "Access-Control-Request-Method": "GET", "Access-Control-Request-Headers": "jwt-token,x-client-region" },
      });
      assert.equal(preflight.status, 204);
      assert.equal(preflight.headers.get("access-control-allow-origin"), allowed ? origin : null);
      if (allowed) {
        const headers = preflight.headers.get("access-control-allow-headers") ?? "";
        for (const name of ["jwt-token", "x-client-region", "content-type", "short-token"]) assert.ok(headers.includes(name), name);
        assert.ok(preflight.headers.get("access-control-allow-methods")?.includes("POST"));
      }
    });
  }

  it("adds origins through the control API until reset", async () => {
    const origin = "http://127.0.0.1:9999";
    await control(base, "POST", "/origins", { origins: [origin] });
    assert.equal((await fetch(base + "/auth/methods", { headers: { Origin: origin } })).headers.get("access-control-allow-origin"), origin);
    await control(base, "POST", "/reset");
    assert.equal((await fetch(base + "/auth/methods", { headers: { Origin: origin } })).headers.get("access-control-allow-origin"), null);
  });
});

describe("recording", () => {
  it("keeps each request with its headers, query and body", async () => {
    const token = await signedInToken(base);
    await fetch(base + "/user/info?x=1", { headers: { "X-Client-Region": "US", "jwt-token": token } });
    await fetch(base + "/auth/email/send", { method: "POST", headers: { "Content-Type": "application/json" }, body: '{"email":"a@b.co"}' });
    const { requests } = await control(base, "GET", "/requests");
    assert.deepEqual(requests.map((r: any) => `${r.method} ${r.path} ${r.status}`), ["GET /user/info 200", "POST /auth/email/send 400"]);
    const [info, send] = requests;
    assert.equal(info.headers["x-client-region"], "US");
    assert.equal(info.headers["jwt-token"], token);
    assert.deepEqual(info.query, { x: "1" });
    assert.deepEqual(send.body, { email: "a@b.co" });
    assert.equal(send.bodyBytes, 18);

    const filtered = await control(base, "GET", "/requests?path=/auth/email/send&method=post");
    assert.deepEqual(filtered.requests.map((r: any) => r.id), [send.id]);
    const since = await control(base, "GET", `/requests?since=${info.id}`);
    assert.deepEqual(since.requests.map((r: any) => r.id), [send.id]);
  });

  it("does not record the control API itself", async () => {
    assert.deepEqual(await control(base, "GET", "/health"), { ok: true });
    await control(base, "GET", "/state");
    assert.deepEqual((await control(base, "GET", "/requests")).requests, []);
  });

  it("answers unknown paths and methods with the error body", async () => {
    const missing = await fetch(base + "/no/such/path");
    assert.equal(missing.status, 404);
    assert.deepEqual(await missing.json(), { code: 1003, message: "No such endpoint: /no/such/path" });
    const method = await fetch(base + "/user/info", { method: "DELETE" });
    assert.equal(method.status, 405);
    assert.equal((await method.json()).code, 1001);
    const notJson = await fetch(base + "/auth/email/verify", { method: "POST", headers: { "Content-Type": "application/json" }, body: "{oops" });
    assert.deepEqual(await notJson.json(), { code: 1004, message: "The request body must be a JSON object" });
  });
});

describe("queued replies", () => {
  it("answers with the scripted status, body and headers, as often as asked", async () => {
    await control(base, "POST", "/replies", {
      replies: [
        { path: "/auth/methods", status: 503, body: { code: 1005, message: "down" }, headers: { "Retry-After": "1" }, times: 2 },
        { path: "/auth/methods", status: 200, body: "plain text" },
      ],
    });
    const seen = [];
    for (let i = 0; i < 4; i++) {
      const reply = await fetch(base + "/auth/methods");
      seen.push([reply.status, reply.headers.get("retry-after"), reply.headers.get("content-type"), await reply.text()]);
    }
    assert.deepEqual(seen, [
      [503, "1", "application/json; charset=utf-8", '{"code":1005,"message":"down"}'],
      [503, "1", "application/json; charset=utf-8", '{"code":1005,"message":"down"}'],
      [200, null, "text/plain; charset=utf-8", "plain text"],
      [200, null, "application/json; charset=utf-8", '{"turnstile":true}'],
    ]);
    const recorded = (await control(base, "GET", "/requests")).requests.map((r: any) => r.scripted ?? "route");
    assert.deepEqual(recorded, ["reply", "reply", "reply", "route"]);
  });

  it("matches the method when given, and leaves preflights alone", async () => {
    await control(base, "POST", "/replies", { path: "/auth/logout", method: "post", status: 418 });
    const preflight = await fetch(base + "/auth/logout", {
      method: "OPTIONS",
      headers: { Origin: "http://localhost:5173", "Access-Control-Request-Method": "POST" },
    });
    assert.equal(preflight.status, 204);
    assert.equal((await fetch(base + "/auth/logout", { method: "GET" })).status, 405);
    assert.equal((await fetch(base + "/auth/logout", { method: "POST" })).status, 418);
  });

  it("delays, then lets the route answer", async () => {
    await control(base, "POST", "/replies", { path: "/auth/methods", delayMs: 300 });
    const started = Date.now();
    const reply = await fetch(base + "/auth/methods");
    assert.ok(Date.now() - started >= 290, "the reply waited for the delay");
    assert.deepEqual(await reply.json(), { turnstile: true });
  });

  it("cuts the connection", async () => {
    await control(base, "POST", "/replies", { path: "/user/info", cut: true });
    await assert.rejects(fetch(base + "/user/info"), TypeError);
    assert.equal((await fetch(base + "/user/info")).status, 401);
  });

  it("scripts CORS-visible replies for allowed origins", async () => {
    await control(base, "POST", "/replies", { path: "/user/info", status: 403, body: { code: 1211, message: "no" } });
    const reply = await fetch(base + "/user/info", { headers: { Origin: "http://localhost:5173" } });
    assert.equal(reply.status, 403);
    assert.equal(reply.headers.get("access-control-allow-origin"), "http://localhost:5173");
  });

  it("answers plain replies before the route plays a script queued for the same path", async () => {
    const token = await signedInToken(base);
    await control(base, "POST", "/replies", {
      replies: [
        { path: "/copilot/question", stream: { pieces: ["scripted"] } },
        { path: "/copilot/question", status: 503, body: { code: 1005, message: "busy" } },
      ],
    });
    const ask = () => fetch(base + "/copilot/question", { method: "POST", headers: { "jwt-token": token }, body: JSON.stringify({ question: "Q?" }) });
    assert.equal((await ask()).status, 503);
    assert.match(await (await ask()).text(), /"content":"scripted"/);
    assert.deepEqual((await control(base, "GET", "/replies")).replies, []);
  });

  const invalid = [
    {},
    { path: "no-slash", status: 200 },
    { path: "/x" },
    { path: "/x", status: 99 },
    { path: "/x", cut: "yes" },
    { path: "/x", status: 200, times: 0 },
    { path: "/auth/methods", stream: { pieces: ["a"] } },
    { path: "/asr/stream", stream: { pieces: ["a"] } },
    { path: "/copilot/question", stream: { pieces: ["a"] }, status: 200 },
    { path: "/copilot/question", stream: { pieces: ["a"] }, fault: { at: "open", action: "drop" } },
  ];
  for (const reply of invalid) {
    it(`refuses the reply ${JSON.stringify(reply)}`, async () => {
      const answer = await fetch(base + "/__control/replies", { method: "POST", body: JSON.stringify(reply) });
      assert.equal(answer.status, 400);
      assert.equal((await answer.json()).code, 1001);
    });
  }
});

describe("reset", () => {
  it("forgets records, replies, sessions and changed settings", async () => {
    const token = await signedInToken(base);
    await control(base, "POST", "/replies", { path: "/auth/methods", status: 500 });
    await control(base, "PUT", "/auth/settings", { turnstile: false });
    await control(base, "PUT", "/asr/config", { sentences: ["Tell me a joke"], mode: "plain" });
    await control(base, "POST", "/replies", { path: "/asr/stream", fault: { at: "open", action: "drop" } });
    await fetch(base + "/user/info", { headers: { "jwt-token": token } });

    await control(base, "POST", "/reset");

    assert.deepEqual((await control(base, "GET", "/requests")).requests, []);
    assert.deepEqual((await control(base, "GET", "/replies")).replies, []);
    const config = await control(base, "GET", "/asr/config");
    assert.equal(config.mode, "continuous");
    assert.equal(config.sentences.length, 10);
    assert.deepEqual(await (await fetch(base + "/auth/methods")).json(), { turnstile: true });
    assert.equal((await fetch(base + "/user/info", { headers: { "jwt-token": token } })).status, 401);
  });
});

