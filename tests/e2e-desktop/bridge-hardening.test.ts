// The bridge in the real program against hostile page script: page scripts
// that replace the built-ins the bridge could use never see its key, a frame
// of another origin cannot call the host, a message nested far too deep is
// refused with an argument error, and a navigation to an address that cannot
// be reached leaves the program on its page with the bridge working.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { startDesktop, waitFor, type DesktopSession } from "./webdriver.ts";

const invokeScript = (command: string, args = "{}") =>
  "const done = arguments[arguments.length - 1];" +
  `window.__BRINDLOW_HOST__.invoke(${JSON.stringify(command)}, ${args}).then((value) => done({value}), (error) => done({error: String(error)}));`;

async function version(desktop: DesktopSession): Promise<unknown> {
  return desktop.executeAsync<unknown>(invokeScript("app.version"));
}

// Replaces built-ins with wrappers that record every value they see (the
// receiver, the arguments and the result), makes calls of several kinds,
// restores the built-ins and reports every string found in what was
// recorded (searched through objects, arrays and event details) that has
// the key's shape: 64 hex digits.
const hostileCalls = String.raw`
const done = arguments[arguments.length - 1];
const seen = [];
let busy = false;
const record = (...values) => { if (busy) return; busy = true; try { for (let i = 0; i < values.length; i++) seen[seen.length] = values[i]; } finally { busy = false; } };
const rApply = Reflect.apply, getOwn = Object.getOwnPropertyDescriptor, defineOwn = Object.defineProperty;
const restore = [];
const wrap = (holder, name) => {
  const original = holder[name];
  if (typeof original !== "function") return;
  restore[restore.length] = () => defineOwn(holder, name, { value: original, writable: true, configurable: true });
  const wrapper = function (...args) {
    record(this, ...args);
    const result = new.target ? Reflect.construct(original, args, new.target) : rApply(original, this, args);
    record(result);
    return result;
  };
  defineOwn(holder, name, { value: wrapper, writable: true, configurable: true });
};
for (const name of ["stringify", "parse"]) wrap(JSON, name);
for (const name of ["call", "apply", "bind", "toString"]) wrap(Function.prototype, name);
for (const name of ["then", "catch", "finally"]) wrap(Promise.prototype, name);
for (const name of ["resolve", "reject"]) wrap(Promise, name);
for (const name of ["slice", "substring", "substr", "indexOf", "charAt", "concat", "split", "replace", "trim", "toString", "valueOf", "startsWith", "endsWith", "includes", "padStart", "charCodeAt", "codePointAt", "at", "match", "search"]) wrap(String.prototype, name);
for (const name of ["push", "pop", "shift", "unshift", "map", "forEach", "join", "slice", "concat", "filter", "reduce", "indexOf", "includes", "splice", "fill", "from"]) wrap(Array.prototype, name);
wrap(Array, "from");
for (const name of ["get", "set", "delete", "has", "values"]) wrap(Map.prototype, name);
for (const name of ["dispatchEvent", "addEventListener"]) wrap(EventTarget.prototype, name);
for (const name of ["apply", "construct", "get", "set"]) wrap(Reflect, name);
for (const name of ["freeze", "defineProperty", "keys", "assign"]) wrap(Object, name);
for (const name of ["test", "exec"]) wrap(RegExp.prototype, name);
defineOwn(Object.prototype, "toJSON", { value: function () { record(this); return this; }, writable: true, configurable: true });
restore[restore.length] = () => { delete Object.prototype.toJSON; };
defineOwn(Object.prototype, "key", { set(v) { record(v); }, get() { return undefined; }, configurable: true });
restore[restore.length] = () => { delete Object.prototype.key; };
const detailGetter = getOwn(CustomEvent.prototype, "detail").get;
defineOwn(CustomEvent.prototype, "detail", { get() { const d = rApply(detailGetter, this, []); record(d); return d; }, configurable: true });
restore[restore.length] = () => defineOwn(CustomEvent.prototype, "detail", { get: detailGetter, configurable: true });
const eventLog = (e) => record(e.detail, e.type);
window.addEventListener("brindlow-bridge-call", eventLog, true);
window.addEventListener("brindlow-bridge-reply", eventLog, true);
window.addEventListener("message", (e) => record(e.data), true);

const host = window.__BRINDLOW_HOST__;
const outcomes = [];
const calls = [
  host.invoke("app.version"),
  host.invoke("app.name", { key: "mine" }),
  host.invoke("is_system_audio_capture_supported", {}),
  host.invoke("window.set_size", {}),
  host.invoke("no.such.command"),
  host.invoke("app.version", { nested: { list: [1, "two", { three: 3 }] } }),
];
const settled = [];
for (let i = 0; i < calls.length; i++) settled[i] = calls[i].then((value) => ({ value }), (error) => ({ error: String(error) }));
Promise.all(settled).then((results) => {
  for (let i = restore.length - 1; i >= 0; i--) restore[i]();
  window.removeEventListener("brindlow-bridge-call", eventLog, true);
  window.removeEventListener("brindlow-bridge-reply", eventLog, true);
  const found = new Set();
  const visited = new Set();
  const hexKey = /[0-9a-fA-F]{64}/;
  const search = (value, depth) => {
    if (typeof value === "string") { if (hexKey.test(value)) found.add(value); return; }
    if (typeof value === "function") { try { search(Function.prototype.toString.call(value), depth); } catch (e) {} return; }
    if (value === null || typeof value !== "object" || depth > 8 || visited.has(value)) return;
    visited.add(value);
    let names = [];
    try { names = Object.getOwnPropertyNames(value); } catch (e) {}
    for (const name of names) {
      if (value === window || value === document) break;
      let v;
      try { v = value[name]; } catch (e) { continue; }
      search(v, depth + 1);
    }
    if (value instanceof Event) { try { search(value.detail, depth + 1); } catch (e) {} }
  };
  for (const value of seen) search(value, 0);
  done({ results, recorded: seen.length, found: [...found].map((s) => s.slice(0, 200)) });
});
`;

test("page scripts that replace built-ins never see the bridge key, and calls still work", async () => {
  const desktop = await startDesktop();
  try {
    const out = await desktop.executeAsync<{ results: unknown[]; recorded: number; found: string[] }>(hostileCalls);
    assert.deepEqual(out.found, [], "a value with the key's shape reached page script");
    assert.ok(out.recorded > 20, `the wrappers saw the calls (${out.recorded} values)`);
    assert.deepEqual(out.results, [
      { value: "1.2.9" },
      { value: "Brindlow" },
      { value: true },
      { error: "command window.set_size not allowed" },
      { error: "command no.such.command not allowed" },
      { value: "1.2.9" },
    ]);
    // A "key" the page puts into its own call replaces nothing: the call is
    // refused as having no valid key, and the next call works.
    const forged = await desktop.executeAsync<unknown>(
      "const done = arguments[arguments.length - 1];" +
        "window.dispatchEvent(new CustomEvent('brindlow-bridge-reply', {detail: '1\\nnot json'}));" +
        "const id = 900001;" +
        "window.addEventListener('brindlow-bridge-reply', function on(e) { if (e.detail.startsWith(id + '\\n')) { window.removeEventListener('brindlow-bridge-reply', on); done(e.detail); } });" +
        "window.dispatchEvent(new CustomEvent('brindlow-bridge-call', {cancelable: true, detail: id + '\\n' + JSON.stringify({key: '0'.repeat(64), cmd: 'app.version', args: {}})}));",
    );
    assert.equal(forged, '900001\n{"ok":false,"error":"command app.version refused: unknown caller"}');
    assert.deepEqual(await version(desktop), { value: "1.2.9" });
    // The page's world has no message handler to post to at all.
    assert.equal(await desktop.execute<string>("return typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.brindlow)"), "undefined");
  } finally {
    await desktop.close();
  }
});

test("a frame of another origin cannot reach the host", async () => {
  // The development build's page policy admits frames of the stand-in's
  // origin (127.0.0.1:8002); this server takes that place.
  const frame = `<!doctype html><html><body><script>
    (async () => {
      const out = { origin: location.origin };
      out.handler = typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.brindlow);
      out.ownHost = typeof window.__BRINDLOW_HOST__;
      try { out.topHost = typeof window.top.__BRINDLOW_HOST__; } catch (e) { out.topHost = "blocked"; }
      try { window.top.dispatchEvent(new CustomEvent("brindlow-bridge-call", { cancelable: true, detail: "1\\n{\\"cmd\\":\\"window.minimize\\",\\"args\\":{}}" })); out.topEvent = "sent"; } catch (e) { out.topEvent = "blocked"; }
      const own = new CustomEvent("brindlow-bridge-call", { cancelable: true, detail: "2\\n{\\"cmd\\":\\"window.minimize\\",\\"args\\":{}}" });
      out.ownEventTaken = !window.dispatchEvent(own);
      window.top.postMessage(JSON.stringify({ bridgeProbe: out }), "*");
    })();
  </script></body></html>`;
  const server = createServer((req, res) => {
    res.writeHead(req.url === "/frame.html" ? 200 : 404, { "Content-Type": "text/html" });
    res.end(req.url === "/frame.html" ? frame : "");
  });
  await new Promise<void>((resolve, reject) => {
    server.once("error", reject);
    server.listen(8002, "127.0.0.1", () => resolve());
  });
  const desktop = await startDesktop();
  try {
    await desktop.execute<void>(
      "window.__probe = null;" +
        "window.addEventListener('message', (e) => { try { const m = JSON.parse(e.data); if (m.bridgeProbe) window.__probe = m.bridgeProbe; } catch (x) {} });" +
        "const f = document.createElement('iframe'); f.src = 'http://127.0.0.1:8002/frame.html'; document.body.appendChild(f);",
    );
    const probe = await waitFor("the frame's report", () => desktop.execute<Record<string, unknown> | null>("return window.__probe"), 30_000);
    assert.deepEqual(probe, {
      origin: "http://127.0.0.1:8002",
      handler: "undefined",
      ownHost: "undefined",
      topHost: "blocked",
      topEvent: "blocked",
      ownEventTaken: false,
    });
    assert.deepEqual(await version(desktop), { value: "1.2.9" });
    assert.equal(await desktop.execute<boolean>("return document.visibilityState === 'visible'"), true, "the window was not minimised");
  } finally {
    await desktop.close();
    await new Promise((resolve) => server.close(resolve));
  }
});

test("a message nested far too deep gets the argument error and the host keeps running", async () => {
  const desktop = await startDesktop();
  try {
    const deep = await desktop.executeAsync<unknown>(
      "const done = arguments[arguments.length - 1];" +
        "let v = 0; for (let i = 0; i < 5000; i++) v = [v];" +
        "window.__BRINDLOW_HOST__.invoke('app.version', {v}).then((value) => done({value}), (error) => done({error: String(error)}));",
    );
    assert.deepEqual(deep, { error: "invalid args for command `app.version`: nested deeper than 256 levels" });
    assert.deepEqual(await version(desktop), { value: "1.2.9" });
  } finally {
    await desktop.close();
  }
});

test("a navigation to an address that cannot be reached leaves the program on its page", async () => {
  const desktop = await startDesktop();
  try {
    const before = await desktop.execute<string>("return location.href;");
    assert.match(before, /^brindlow:\/\/localhost\//);
    // The driver waits for the navigation the script starts to end.
    await desktop.execute<void>("location.assign('https://brindlow-unreachable.invalid/path?token=secret');").catch(() => undefined);
    // The failed load ends with the program's page shown (the same document,
    // or the start page again) and the bridge answering.
    const after = await waitFor("the bridge after the failed navigation", async () => {
      const reply = await version(desktop).catch(() => undefined);
      const href = await desktop.execute<string>("return location.href").catch(() => "");
      return reply && /^brindlow:\/\/localhost\//.test(href) ? { reply, href } : undefined;
    }, 30_000);
    assert.deepEqual(after.reply, { value: "1.2.9" });
    assert.equal(await desktop.execute<string>("return location.origin"), "brindlow://localhost");
  } finally {
    await desktop.close();
  }
});
