// Sign-in by e-mail code behind the bot check, the session token, /user/info
// and sign-out, over real HTTP.
import assert from "node:assert/strict";
import { randomBytes } from "node:crypto";
import { after, before, beforeEach, describe, it } from "node:test";
import { sha256Base64Url } from "../src/auth/store.js";
import type { Logger } from "../src/log.js";
import type { RunningStandin } from "../src/server.js";
import { control, startTestStandin } from "./helpers.js";

const lines: string[] = [];
const logger: Logger = { info: (m) => lines.push(m), warn: (m) => lines.push(m) };
let standin: RunningStandin;
let base: string;

before(async () => {
  standin = await startTestStandin({ logger });
  base = standin.url;
});
after(() => standin.close());
beforeEach(async () => {
  await control(base, "POST", "/reset");
  lines.length = 0;
});

const sessionForm = /^bw_[A-Za-z0-9_-]{43}$/;

async function post(path: string, body: unknown, headers: Record<string, string> = {}) {
  const reply = await fetch(base + path, {
    method: "POST",
    headers: { "Content-Type": "application/json", ...headers },
    body: JSON.stringify(body),
  });
  const text = await reply.text();
  return { status: reply.status, body: text ? JSON.parse(text) : null };
}

async function get(path: string, headers: Record<string, string> = {}) {
  const reply = await fetch(base + path, { headers });
  return { status: reply.status, body: await reply.json() };
}

/** What the desktop page does: a verifier, its challenge, and the frame's transaction. */
async function frameProof(): Promise<{ turnstile_transaction: string; turnstile_verifier: string }> {
  const verifier = randomBytes(32).toString("base64url");
  const { body } = await post("/auth/turnstile/frame/transaction", { challenge: sha256Base64Url(verifier) });
  return { turnstile_transaction: body.transaction, turnstile_verifier: verifier };
}

async function widgetProof(sitekey = "site-key"): Promise<{ turnstile_token: string }> {
  const { body } = await post("/turnstile/v0/widget", { sitekey, action: "email_send" });
  return { turnstile_token: body.steps.find((s: any) => s.status === "ready").token };
}

async function signIn(email: string): Promise<string> {
  assert.equal((await post("/auth/email/send", { email, ...(await frameProof()) })).status, 200);
  const { code } = await control(base, "GET", `/auth/code?email=${encodeURIComponent(email)}`);
  const reply = await post("/auth/email/verify", { email, code, inviter: "" });
  assert.equal(reply.status, 200);
  return reply.body.token;
}

describe("bot check on the code request", () => {
  it("tells whether the check is on", async () => {
    assert.deepEqual((await get("/auth/methods")).body, { turnstile: true });
    await control(base, "PUT", "/auth/settings", { turnstile: false });
    assert.deepEqual((await get("/auth/methods")).body, { turnstile: false });
  });

  it("accepts a frame transaction once, with the verifier of its challenge", async () => {
    const proof = await frameProof();
    assert.match(proof.turnstile_transaction, /^[A-Za-z0-9_-]{43}$/);
    assert.equal((await post("/auth/email/send", { email: "a@example.com", ...proof })).status, 200);
    const again = await post("/auth/email/send", { email: "a@example.com", ...proof });
    assert.deepEqual(again, { status: 400, body: { code: 1001, message: "Sign-in verification failed. Please retry." } });
  });

  it("accepts a widget token once", async () => {
    const proof = await widgetProof();
    assert.equal((await post("/auth/email/send", { email: "a@example.com", ...proof })).status, 200);
    assert.equal((await post("/auth/email/send", { email: "a@example.com", ...proof })).status, 400);
  });

  const refused: { name: string; proof: () => Promise<Record<string, unknown>>; message: string }[] = [
    { name: "no proof", proof: async () => ({}), message: "Sign-in verification is required." },
    {
      name: "a verifier that does not match the challenge",
      proof: async () => ({ ...(await frameProof()), turnstile_verifier: randomBytes(32).toString("base64url") }),
      message: "Sign-in verification failed. Please retry.",
    },
    {
      name: "a transaction the frame never issued",
      proof: async () => ({ turnstile_transaction: randomBytes(32).toString("base64url"), turnstile_verifier: "x" }),
      message: "Sign-in verification failed. Please retry.",
    },
    {
      name: "a transaction without its verifier",
      proof: async () => ({ turnstile_transaction: (await frameProof()).turnstile_transaction }),
      message: "Sign-in verification failed. Please retry.",
    },
    { name: "an unknown widget token", proof: async () => ({ turnstile_token: "made-up" }), message: "Sign-in verification failed. Please retry." },
  ];
  for (const { name, proof, message } of refused) {
    it(`refuses ${name}`, async () => {
      const reply = await post("/auth/email/send", { email: "a@example.com", ...(await proof()) });
      assert.deepEqual(reply, { status: 400, body: { code: 1001, message } });
      await assert.rejects(control(base, "GET", "/auth/last-code"), /404/);
    });
  }

  it("burns a transaction on a wrong verifier", async () => {
    const proof = await frameProof();
    await post("/auth/email/send", { email: "a@example.com", ...proof, turnstile_verifier: "wrong" });
    assert.equal((await post("/auth/email/send", { email: "a@example.com", ...proof })).status, 400);
  });

  it("holds widget tokens to the configured site key", async () => {
    await control(base, "PUT", "/auth/settings", { siteKey: "the-key" });
    assert.equal((await post("/auth/email/send", { email: "a@example.com", ...(await widgetProof("other")) })).status, 400);
    assert.equal((await post("/auth/email/send", { email: "a@example.com", ...(await widgetProof("the-key")) })).status, 200);
  });

  it("sends the code with the e-mail alone while the check is off", async () => {
    await control(base, "PUT", "/auth/settings", { turnstile: false });
    assert.deepEqual(await post("/auth/email/send", { email: "Someone@Example.com" }), { status: 200, body: {} });
    const last = await control(base, "GET", "/auth/last-code");
    assert.equal(last.email, "someone@example.com");
    assert.match(last.code, /^\d{6}$/);
    assert.ok(lines.includes(`sign-in code for someone@example.com: ${last.code}`), "the code is printed for make run");
  });

  const badEmails = ["", "no-at-sign", "a@b", `${"x".repeat(250)}@example.com`, 42];
  for (const email of badEmails) {
    it(`refuses the address ${JSON.stringify(email).slice(0, 30)}`, async () => {
      await control(base, "PUT", "/auth/settings", { turnstile: false });
      assert.deepEqual(await post("/auth/email/send", { email }), {
        status: 400,
        body: { code: 1001, message: "Please enter a valid email address." },
      });
    });
  }
});

describe("code check and session", () => {
  beforeEach(() => control(base, "PUT", "/auth/settings", { turnstile: false }));

  it("gives a session-form token for the right code, once", async () => {
    await post("/auth/email/send", { email: "a@example.com" });
    const { code } = await control(base, "GET", "/auth/last-code");
    const reply = await post("/auth/email/verify", { email: "a@example.com", code, inviter: "REF1" });
    assert.equal(reply.status, 200);
    assert.deepEqual(Object.keys(reply.body), ["token"]);
    assert.match(reply.body.token, sessionForm);
    assert.equal(reply.body.token.length, 46);
    const again = await post("/auth/email/verify", { email: "a@example.com", code, inviter: "" });
    assert.deepEqual(again.body, { code: 1106, message: "The verification code entered is incorrect" });
    assert.ok(!lines.some((line) => line.includes(reply.body.token)), "the token is never printed");
  });

  const wrong: { name: string; code: unknown; status: number; body: object }[] = [
    { name: "an empty code", code: "", status: 400, body: { code: 1105, message: "Verification code not entered" } },
    { name: "a missing code", code: undefined, status: 400, body: { code: 1105, message: "Verification code not entered" } },
    { name: "a wrong code", code: "000000x", status: 400, body: { code: 1106, message: "The verification code entered is incorrect" } },
  ];
  for (const { name, code, status, body } of wrong) {
    it(`refuses ${name}`, async () => {
      await post("/auth/email/send", { email: "a@example.com" });
      assert.deepEqual(await post("/auth/email/verify", { email: "a@example.com", code, inviter: "" }), { status, body });
    });
  }

  it("voids the code after five wrong tries", async () => {
    await post("/auth/email/send", { email: "a@example.com" });
    const { code } = await control(base, "GET", "/auth/last-code");
    const wrongCode = code === "123456" ? "654321" : "123456";
    for (let i = 0; i < 5; i++) await post("/auth/email/verify", { email: "a@example.com", code: wrongCode, inviter: "" });
    assert.equal((await post("/auth/email/verify", { email: "a@example.com", code, inviter: "" })).status, 400);
  });

  it("keeps only the newest code of an address", async () => {
    await post("/auth/email/send", { email: "a@example.com" });
    const first = (await control(base, "GET", "/auth/last-code")).code;
    let second = first;
    while (second === first) {
      await post("/auth/email/send", { email: "a@example.com" });
      second = (await control(base, "GET", "/auth/last-code")).code;
    }
    assert.equal((await post("/auth/email/verify", { email: "a@example.com", code: first, inviter: "" })).status, 400);
    assert.equal((await post("/auth/email/verify", { email: "a@example.com", code: second, inviter: "" })).status, 200);
  });

  it("shows the code only through the control API", async () => {
    for (const path of ["/auth/last-code", "/auth/code?email=a@example.com"]) {
      assert.equal((await get(path)).status, 404);
    }
  });
});

describe("/user/info and sign-out", () => {
  it("answers the signed-in user, and 401 otherwise", async () => {
    const token = await signIn("jane.doe@example.com");
    const reply = await get("/user/info", { "jwt-token": token, "X-Client-Region": "US" });
    assert.equal(reply.status, 200);
    assert.deepEqual(Object.keys(reply.body), ["user_id", "user_name"]);
    assert.equal(reply.body.user_name, "jane.doe");
    assert.equal(typeof reply.body.user_id, "number");
    const unauthorized = { status: 401, body: { code: 1107, message: "Your login has expired or you are not logged in" } };
    assert.deepEqual(await get("/user/info"), unauthorized);
    assert.deepEqual(await get("/user/info", { "jwt-token": "bw_" + "A".repeat(43) }), unauthorized);
  });

  const scripted = [
    { status: 403, body: { code: 1211, message: "You do not have permission to access this resource" } },
    { status: 500, body: { code: 1005, message: "Internal server error" } },
    { status: 401, body: { code: 1107, message: "expired" } },
  ];
  for (const reply of scripted) {
    it(`answers ${reply.status} on demand`, async () => {
      const token = await signIn("a@example.com");
      await control(base, "POST", "/replies", { path: "/user/info", ...reply });
      assert.deepEqual(await get("/user/info", { "jwt-token": token }), reply);
      assert.equal((await get("/user/info", { "jwt-token": token })).status, 200, "the scripted reply is used once");
    });
  }

  it("signs out the session named by the Jwt-Token header", async () => {
    const token = await signIn("a@example.com");
    const other = await signIn("a@example.com");
    const reply = await fetch(base + "/auth/logout", { method: "POST", headers: { "Jwt-Token": token } });
    assert.equal(reply.status, 200);
    assert.equal((await get("/user/info", { "jwt-token": token })).status, 401);
    assert.equal((await get("/user/info", { "jwt-token": other })).status, 200, "other sessions stay");
    const recorded = (await control(base, "GET", "/requests?path=/auth/logout")).requests[0];
    assert.deepEqual(recorded.rawHeaders.find(([name]: string[]) => name.toLowerCase() === "jwt-token"), ["Jwt-Token", token]);
  });

  for (const header of ["", "bw_" + "B".repeat(43)]) {
    it(`answers sign-out with ${header ? "an unknown" : "an empty"} token with 401`, async () => {
      const reply = await fetch(base + "/auth/logout", { method: "POST", headers: { "Jwt-Token": header } });
      assert.equal(reply.status, 401);
      assert.equal((await reply.json()).code, 1107);
    });
  }

  it("makes sessions for tests through the control API", async () => {
    const { token, user_name } = await control(base, "POST", "/auth/session", { email: "bob@example.com" });
    assert.match(token, sessionForm);
    assert.equal(user_name, "bob");
    assert.equal((await get("/user/info", { "jwt-token": token })).status, 200);
    await control(base, "POST", "/auth/revoke", { token });
    assert.equal((await get("/user/info", { "jwt-token": token })).status, 401);
  });
});

describe("/user/referral_code and the inviter", () => {
  it("answers the user's own code, one a test set, or none", async () => {
    const token = await signIn("ref@example.com");
    const { user_id } = (await get("/user/info", { "jwt-token": token })).body;
    assert.deepEqual(await get("/user/referral_code", { "jwt-token": token }), { status: 200, body: { code: `BW${user_id}` } });
    await control(base, "PUT", "/user/referral_code", { token, code: "friend_2026" });
    assert.deepEqual((await get("/user/referral_code", { "jwt-token": token })).body, { code: "friend_2026" });
    await control(base, "PUT", "/user/referral_code", { token, code: "" });
    assert.deepEqual((await get("/user/referral_code", { "jwt-token": token })).body, { code: "" });
    assert.equal((await get("/user/referral_code")).status, 401);
    await assert.rejects(control(base, "PUT", "/user/referral_code", { token, code: "a.b" }), /at most 64 letters/);
    await assert.rejects(control(base, "PUT", "/user/referral_code", { token: "nope", code: "x" }), /live session/);
  });

  it("keeps the inviter a new account signed up with", async () => {
    assert.equal((await post("/auth/email/send", { email: "new@example.com", ...(await frameProof()) })).status, 200);
    const { code } = await control(base, "GET", "/auth/code?email=new%40example.com");
    assert.equal((await post("/auth/email/verify", { email: "new@example.com", code, inviter: "BW10001" })).status, 200);
    const { users } = await control(base, "GET", "/user/users");
    assert.deepEqual(users.map((u: any) => [u.email, u.inviter]), [["new@example.com", "BW10001"]]);
  });
});
