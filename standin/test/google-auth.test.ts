// Sign-in with Google through the stand-in: start, the fake consent page,
// and the proof-key exchange, over real HTTP.
import assert from "node:assert/strict";
import { randomBytes } from "node:crypto";
import { after, before, beforeEach, describe, it } from "node:test";
import { sha256Base64Url } from "../src/auth/store.js";
import type { RunningStandin } from "../src/server.js";
import { control, startTestStandin } from "./helpers.js";

let standin: RunningStandin;
let base: string;
const pageOrigin = "http://127.0.0.1:4173";

before(async () => {
  standin = await startTestStandin({ extraOrigins: [pageOrigin] });
  base = standin.url;
});
after(() => standin.close());
beforeEach(() => control(base, "POST", "/reset"));

async function post(path: string, body: unknown) {
  const reply = await fetch(base + path, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(body),
  });
  const text = await reply.text();
  return { status: reply.status, body: text ? JSON.parse(text) : null };
}

function proofKey() {
  const verifier = randomBytes(32).toString("base64url");
  return { verifier, challenge: sha256Base64Url(verifier) };
}

async function consent(address: string, decision: "finish" | "cancel", email = "ann@example.com") {
  const url = new URL(address);
  const open = await fetch(`${base}${url.pathname}${url.search}`);
  assert.equal(open.status, 200);
  const html = await open.text();
  assert.match(html, /id="standin-google-continue"/);
  const transaction = url.searchParams.get("transaction")!;
  return fetch(`${base}/auth/google/consent`, {
    method: "POST",
    headers: { "Content-Type": "application/x-www-form-urlencoded" },
    body: new URLSearchParams({ transaction, decision, email }).toString(),
    redirect: "manual",
  });
}

describe("Google sign-in", () => {
  it("desktop path: pending until consent, then one token for the right verifier", async () => {
    const { verifier, challenge } = proofKey();
    const start = await post("/auth/google/start", { challenge, inviter: "ref42" });
    assert.equal(start.status, 200);
    const { url, transaction } = start.body;
    assert.match(transaction, /^[A-Za-z0-9_-]{43}$/);
    assert.ok(url.startsWith("https://127.0.0.1:"), url);
    assert.ok(url.includes("/auth/google/open?transaction=" + transaction));

    assert.equal((await post("/auth/google/exchange", { transaction, verifier })).status, 202);
    const done = await consent(url, "finish");
    assert.equal(done.status, 200);
    assert.match(await done.text(), /You are signed in/);

    const wrong = await post("/auth/google/exchange", { transaction, verifier: proofKey().verifier });
    assert.equal(wrong.status, 400);
    assert.equal(wrong.body.message, "Sign-in verification failed.");

    const right = await post("/auth/google/exchange", { transaction, verifier });
    assert.equal(right.status, 200);
    assert.match(right.body.token, /^bw_[A-Za-z0-9_-]{43}$/);
    const info = await fetch(base + "/user/info", { headers: { "jwt-token": right.body.token } });
    assert.equal((await info.json()).user_name, "ann");

    const again = await post("/auth/google/exchange", { transaction, verifier });
    assert.equal(again.status, 400);
    assert.equal(again.body.message, "Sign-in expired. Please try again.");
  });

  it("browser path: the consent page sends the browser back with the transaction or the error", async () => {
    for (const decision of ["finish", "cancel"] as const) {
      const { verifier, challenge } = proofKey();
      const start = await post("/auth/google/start", { challenge, inviter: "", return_url: `${pageOrigin}/home` });
      assert.ok(start.body.url.startsWith(base + "/auth/google/open?"), start.body.url);
      // The page's policy lets its form send the browser back to the page origin (form-action covers the redirect).
      const open = await fetch(start.body.url);
      assert.match(open.headers.get("content-security-policy") ?? "", new RegExp(`form-action 'self' ${pageOrigin.replace(/[.]/g, "\\.")}(;|$)`));
      const back = await consent(start.body.url, decision);
      assert.equal(back.status, 303);
      const location = new URL(back.headers.get("location")!);
      assert.equal(location.origin + location.pathname, `${pageOrigin}/home`);
      assert.equal(location.searchParams.get("google_transaction"), start.body.transaction);
      assert.equal(location.searchParams.get("google_error"), decision === "cancel" ? "cancelled" : null);
      const exchange = await post("/auth/google/exchange", { transaction: start.body.transaction, verifier });
      if (decision === "finish") {
        assert.equal(exchange.status, 200);
        assert.ok(exchange.body.token);
      } else {
        assert.equal(exchange.status, 400);
        assert.equal(exchange.body.message, "Google sign-in was cancelled.");
      }
    }
  });

  it("refuses bad starts, foreign return addresses and used consent links", async () => {
    assert.equal((await post("/auth/google/start", { challenge: "short" })).status, 400);
    const foreign = await post("/auth/google/start", { challenge: proofKey().challenge, return_url: "https://evil.example/home" });
    assert.equal(foreign.status, 400);
    const { challenge } = proofKey();
    const start = await post("/auth/google/start", { challenge });
    await control(base, "POST", "/auth/google/complete", { decision: "finish" });
    const url = new URL(start.body.url);
    assert.equal((await fetch(`${base}${url.pathname}${url.search}`)).status, 410);
    assert.equal((await post("/auth/google/exchange", { transaction: "x".repeat(43), verifier: "y" })).status, 400);
  });
});
