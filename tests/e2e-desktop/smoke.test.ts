// The real program under Xvfb: its page starts, detects the host and reaches
// it through invoke.
import { test } from "node:test";
import assert from "node:assert/strict";
import { startDesktop, waitFor } from "./webdriver.ts";

test("the page starts inside the host and calls a command", async () => {
  const desktop = await startDesktop();
  try {
    const origin = await desktop.execute<string>("return window.location.origin");
    assert.equal(origin, "brindlow://localhost");
    assert.equal(await desktop.execute<string>("return typeof window.__BRINDLOW_HOST__"), "object");
    // startApp rendered the interface into the root element.
    await waitFor("the first render", () =>
      desktop.execute<boolean>("return document.getElementById('root').children.length > 0"),
    );
    const reply = await desktop.executeAsync<unknown>(
      "const done = arguments[arguments.length - 1];" +
        "window.__BRINDLOW_HOST__.invoke('is_system_audio_capture_supported', {}).then(done, (e) => done({error: String(e)}));",
    );
    assert.equal(reply, true);
    const refused = await desktop.executeAsync<unknown>(
      "const done = arguments[arguments.length - 1];" +
        "window.__BRINDLOW_HOST__.invoke('window.set_size', {}).then(() => done('resolved'), (e) => done(String(e)));",
    );
    assert.equal(refused, "command window.set_size not allowed");
    const version = await desktop.executeAsync<unknown>(
      "const done = arguments[arguments.length - 1];" +
        "window.__BRINDLOW_HOST__.invoke('app.version').then(done, (e) => done({error: String(e)}));",
    );
    assert.equal(version, "1.2.9");
  } finally {
    await desktop.close();
  }
});
