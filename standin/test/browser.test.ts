// The bot-check pages in a real browser (Debian's Chromium): the verification
// frame's window messages, the fake challenge widget, and CORS as a page sees it.
import assert from "node:assert/strict";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { after, before, beforeEach, describe, it } from "node:test";
import { chromium, type Browser, type Page } from "playwright-core";
import type { RunningStandin } from "../src/server.js";
import { control, queueScripts, startTestStandin, waitFor } from "./helpers.js";

let standin: RunningStandin;
let host: Server;
let hostOrigin: string;
let strangerOrigin: string;
let stranger: Server;
let browser: Browser;
let page: Page;

const pages: Record<string, (standinUrl: string) => string> = {
  // What the desktop page does: verifier, challenge, channel, a frame, and checked messages.
  "/frame.html": (api) => `<!doctype html><meta charset="utf-8"><body><div id="box"></div><script>
    const b64 = (bytes) => btoa(String.fromCharCode(...bytes)).replace(/\\+/g, "-").replace(/\\//g, "_").replace(/=+$/, "");
    window.__messages = [];
    window.mount = async (challengeOverride) => {
      const verifier = b64(crypto.getRandomValues(new Uint8Array(32)));
      const challenge = challengeOverride ?? b64(new Uint8Array(await crypto.subtle.digest("SHA-256", new TextEncoder().encode(verifier))));
      const channel = b64(crypto.getRandomValues(new Uint8Array(32)));
      const frame = document.createElement("iframe");
      frame.title = "Sign-in verification";
      frame.referrerPolicy = "no-referrer";
      const src = new URL(${JSON.stringify(api)} + "/auth/turnstile/frame");
      src.hash = new URLSearchParams({ challenge, channel }).toString();
      window.addEventListener("message", (event) => {
        if (event.origin !== src.origin || event.source !== frame.contentWindow) return;
        if (event.data?.type !== "brindlow-turnstile" || event.data.channel !== channel) return;
        window.__messages.push(event.data);
      });
      frame.src = src.toString();
      document.getElementById("box").replaceChildren(frame);
      await new Promise((resolve) => frame.addEventListener("load", resolve, { once: true }));
      return { verifier, channel };
    };
  </script></body>`,
  // What the browser page does: load the widget script and render it with callbacks.
  "/widget.html": (api) => `<!doctype html><meta charset="utf-8"><body><div id="box"></div><script>
    window.__events = [];
    window.render = (sitekey) => new Promise((resolve, reject) => {
      const go = () => {
        const push = (name) => (value) => window.__events.push(value === undefined ? [name] : [name, value]);
        resolve(window.turnstile.render(document.getElementById("box"), {
          sitekey, action: "email_send", appearance: "interaction-only", execution: "render", retry: "never",
          "response-field": false, "refresh-expired": "auto",
          callback: push("callback"), "before-interactive-callback": push("before-interactive"),
          "after-interactive-callback": push("after-interactive"), "expired-callback": push("expired"),
          "timeout-callback": push("timeout"), "error-callback": push("error"),
        }));
      };
      if (window.turnstile) return go();
      const script = document.createElement("script");
      script.src = ${JSON.stringify(api)} + "/turnstile/v0/api.js?render=explicit";
      script.async = true;
      script.onload = go;
      script.onerror = () => reject(new Error("script failed"));
      document.head.appendChild(script);
    });
  </script></body>`,
  "/blank.html": () => `<!doctype html><meta charset="utf-8"><body>blank</body>`,
};

function serve(): Promise<Server> {
  const server = createServer((req, res) => {
    const make = pages[new URL(req.url ?? "/", "http://x").pathname];
    if (!make) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { "Content-Type": "text/html; charset=utf-8" }).end(make(standin.url));
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

const originOf = (server: Server) => `http://127.0.0.1:${(server.address() as AddressInfo).port}`;

before(async () => {
  host = await serve();
  stranger = await serve();
  hostOrigin = originOf(host);
  strangerOrigin = originOf(stranger);
  standin = await startTestStandin({ extraOrigins: [hostOrigin] });
  browser = await chromium.launch({
    executablePath: "/usr/bin/chromium",
    args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking", "--disable-component-update", "--disable-sync", "--no-first-run"],
  });
  page = await browser.newPage();
});
after(async () => {
  await browser?.close();
  await standin?.close();
  host?.close();
  stranger?.close();
});
beforeEach(() => control(standin.url, "POST", "/reset"));

async function send(body: Record<string, unknown>): Promise<number> {
  const reply = await fetch(standin.url + "/auth/email/send", {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ email: "a@example.com", ...body }),
  });
  return reply.status;
}

const messages = (): Promise<any[]> => page.evaluate(() => (window as any).__messages);
const statuses = async () => (await messages()).map((m) => m.status);

describe("verification frame", () => {
  beforeEach(() => page.goto(hostOrigin + "/frame.html"));

  it("reports ready with a transaction that the verifier redeems once", async () => {
    const { verifier, channel } = await page.evaluate(() => (window as any).mount());
    await waitFor(async () => (await statuses()).includes("ready"), 15000, "ready");
    const list = await messages();
    assert.deepEqual(list.map((m) => m.status), ["waiting", "ready"]);
    const ready = list[1];
    assert.equal(ready.type, "brindlow-turnstile");
    assert.equal(ready.channel, channel);
    assert.match(ready.transaction, /^[A-Za-z0-9_-]{43}$/);
    assert.equal(await send({ turnstile_transaction: ready.transaction, turnstile_verifier: verifier }), 200);
    assert.equal(await send({ turnstile_transaction: ready.transaction, turnstile_verifier: verifier }), 400);
  });

  const outcomes: { outcome: unknown; want: string[] }[] = [
    { outcome: "error", want: ["error"] },
    { outcome: "expired", want: ["ready", "expired"] },
    { outcome: { steps: [{ status: "waiting" }, { status: "ready", transaction: "too-short" }] }, want: ["waiting", "ready"] },
  ];
  for (const { outcome, want } of outcomes) {
    it(`plays the scripted outcome ${JSON.stringify(outcome)}`, async () => {
      await queueScripts(standin.url, "/auth/turnstile/frame", "outcome", outcome);
      await page.evaluate(() => (window as any).mount());
      await waitFor(async () => (await statuses()).length === want.length, 15000, want.join(", "));
      assert.deepEqual(await statuses(), want);
    });
  }

  it("stays silent when told to", async () => {
    await queueScripts(standin.url, "/auth/turnstile/frame", "outcome", "silent");
    await page.evaluate(() => (window as any).mount());
    // The frame has loaded and run its script; a round trip through it flushes any message it posted.
    const frame = page.frames().find((f) => f.url().includes("/auth/turnstile/frame"))!;
    assert.equal(await frame.evaluate(() => document.readyState), "complete");
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
    assert.deepEqual(await messages(), []);
  });

  it("waits for the person in the interactive outcome", async () => {
    await queueScripts(standin.url, "/auth/turnstile/frame", "outcome", "interactive");
    const { verifier } = await page.evaluate(() => (window as any).mount());
    await waitFor(async () => (await statuses()).includes("interactive"), 15000, "interactive");
    const frame = page.frames().find((f) => f.url().includes("/auth/turnstile/frame"))!;
    await frame.getByRole("button", { name: "Verify you are human" }).click();
    await waitFor(async () => (await statuses()).includes("ready"), 15000, "ready");
    assert.deepEqual(await statuses(), ["interactive", "ready"]);
    const ready = (await messages())[1];
    assert.equal(await send({ turnstile_transaction: ready.transaction, turnstile_verifier: verifier }), 200);
  });

  it("reports an error for a malformed challenge", async () => {
    await page.evaluate(() => (window as any).mount("not-a-challenge"));
    await waitFor(async () => (await statuses()).length === 1, 15000, "a message");
    assert.deepEqual(await statuses(), ["error"]);
  });

  it("uses the default outcome once the queue is empty", async () => {
    await queueScripts(standin.url, "/auth/turnstile/frame", "outcome", "error");
    await control(standin.url, "POST", "/auth/turnstile", { target: "frame", default: "expired" });
    await page.evaluate(() => (window as any).mount());
    await waitFor(async () => (await statuses()).length === 1, 15000, "the queued outcome");
    await page.goto(hostOrigin + "/frame.html");
    await page.evaluate(() => (window as any).mount());
    await waitFor(async () => (await statuses()).length === 2, 15000, "the default outcome");
    assert.deepEqual(await statuses(), ["ready", "expired"]);
  });
});

describe("fake challenge widget", () => {
  beforeEach(() => page.goto(hostOrigin + "/widget.html"));
  const events = (): Promise<any[][]> => page.evaluate(() => (window as any).__events);

  it("calls back with a token that the code request accepts once", async () => {
    await page.evaluate(() => (window as any).render("site-key"));
    await waitFor(async () => (await events()).length > 0, 15000, "the callback");
    const [[name, token]] = await events();
    assert.equal(name, "callback");
    assert.equal(await page.evaluate(() => (window as any).turnstile.getResponse()), token);
    assert.equal(await send({ turnstile_token: token }), 200);
    assert.equal(await send({ turnstile_token: token }), 400);
    const recorded = (await control(standin.url, "GET", "/requests?path=/turnstile/v0/widget&method=POST")).requests[0];
    assert.deepEqual(recorded.body, { sitekey: "site-key", action: "email_send" });
    assert.equal(recorded.headers.origin, hostOrigin);
  });

  const outcomes: { outcome: string; want: string[] }[] = [
    { outcome: "error", want: ["error"] },
    { outcome: "expired", want: ["callback", "expired"] },
    { outcome: "timeout", want: ["timeout"] },
  ];
  for (const { outcome, want } of outcomes) {
    it(`plays the scripted outcome "${outcome}"`, async () => {
      await queueScripts(standin.url, "/turnstile/v0/widget", "outcome", outcome);
      await page.evaluate(() => (window as any).render("site-key"));
      await waitFor(async () => (await events()).length === want.length, 15000, want.join(", "));
      assert.deepEqual((await events()).map((e) => e[0]), want);
    });
  }

  it("asks the person in the interactive outcome", async () => {
    await queueScripts(standin.url, "/turnstile/v0/widget", "outcome", "interactive");
    await page.evaluate(() => (window as any).render("site-key"));
    await waitFor(async () => (await events()).length === 1, 15000, "before-interactive");
    await page.getByRole("button", { name: "Verify you are human" }).click();
    await waitFor(async () => (await events()).length === 3, 15000, "the token");
    assert.deepEqual((await events()).map((e) => e[0]), ["before-interactive", "after-interactive", "callback"]);
  });

  it("stops calling back once removed", async () => {
    // The removed widget would call back at once; the kept one only 300 ms after its own start.
    await queueScripts(standin.url, "/turnstile/v0/widget", "outcome", "ready", { steps: [{ status: "ready", afterMs: 300 }] });
    await page.evaluate(async () => {
      const id = await (window as any).render("site-key");
      (window as any).turnstile.remove(id);
    });
    await waitFor(
      async () => (await control(standin.url, "GET", "/requests?path=/turnstile/v0/widget&method=POST")).requests.length === 1,
      15000,
      "the removed widget's request",
    );
    const kept = await page.evaluate(() => (window as any).render("site-key"));
    await waitFor(async () => (await events()).length > 0, 15000, "the kept widget's callback");
    assert.equal((await events()).length, 1);
    assert.equal(await page.evaluate((id) => (window as any).turnstile.getResponse(id), kept), (await events())[0]![1]);
  });
});

describe("CORS in the browser", () => {
  const probe = (p: Page, url: string) =>
    p.evaluate(async (target) => {
      try {
        const reply = await fetch(target, { credentials: "include", headers: { "X-Client-Region": "US", "jwt-token": "bw_x" } });
        return { status: reply.status, body: await reply.json() };
      } catch (error) {
        return { error: String(error) };
      }
    }, url);

  it("lets an allowed page read replies, with its headers sent", async () => {
    await page.goto(hostOrigin + "/blank.html");
    assert.deepEqual(await probe(page, standin.url + "/user/info"), {
      status: 401,
      body: { code: 1107, message: "Your login has expired or you are not logged in" },
    });
    const recorded = (await control(standin.url, "GET", "/requests?path=/user/info&method=GET")).requests[0];
    assert.equal(recorded.headers["x-client-region"], "US");
    assert.equal(recorded.headers["jwt-token"], "bw_x");
  });

  it("keeps replies from pages of other origins", async () => {
    await page.goto(strangerOrigin + "/blank.html");
    const result = await probe(page, standin.url + "/user/info");
    assert.match(String((result as any).error), /Failed to fetch/);
  });
});
