// The browser-side pieces of the bot check: the verification frame page that
// the desktop client embeds, and the fake challenge-widget script that a page
// in a browser loads. Both play a scripted list of steps (see turnstile.ts).
import { randomBytes } from "node:crypto";
import type { TurnstileStep } from "./turnstile.js";

/** JSON for embedding inside a <script> element. */
function scriptJson(value: unknown): string {
  return JSON.stringify(value).replace(/</g, "\\u003c").replace(/\u2028/g, "\\u2028").replace(/\u2029/g, "\\u2029");
}

export interface FramePage {
  html: string;
  headers: Record<string, string>;
}

/**
 * The verification frame. It reads `challenge` and `channel` from its address
 * fragment, has the stand-in mint a transaction bound to the challenge for
 * each "ready" step, and reports to the embedding page by window messages
 * {type "brindlow-turnstile", channel, status, transaction?}. The transaction
 * is useless without the page's verifier, so the messages go to any parent.
 */
export function framePage(steps: TurnstileStep[]): FramePage {
  const nonce = randomBytes(16).toString("base64");
  const html = `<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Sign-in verification</title>
<style nonce="${nonce}">
html, body { margin: 0; background: transparent; font: 14px system-ui, sans-serif; color: #1f2933; }
#box { display: none; align-items: center; gap: 12px; box-sizing: border-box; height: 72px; margin: 4px;
  padding: 0 16px; border: 1px solid #d0d5dd; border-radius: 8px; background: #f8fafc; }
#box.show { display: flex; }
#standin-turnstile-confirm { font: inherit; padding: 6px 14px; border: 1px solid #2563eb; border-radius: 6px;
  background: #2563eb; color: #fff; cursor: pointer; }
#box small { color: #667085; }
</style>
</head>
<body>
<div id="box"><button id="standin-turnstile-confirm" type="button">Verify you are human</button><small>Stand-in check</small></div>
<script nonce="${nonce}">
(() => {
  "use strict";
  const steps = ${scriptJson(steps)};
  const params = new URLSearchParams(location.hash.slice(1));
  const challenge = params.get("challenge") || "";
  const channel = params.get("channel") || "";
  const box = document.getElementById("box");
  const button = document.getElementById("standin-turnstile-confirm");
  const post = (status, transaction) => {
    const message = { type: "brindlow-turnstile", channel, status };
    if (transaction !== undefined) message.transaction = transaction;
    window.parent.postMessage(message, "*");
  };
  const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const clicked = () => new Promise((resolve) => button.addEventListener("click", resolve, { once: true }));
  const mint = async () => {
    const reply = await fetch("/auth/turnstile/frame/transaction", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ challenge }),
      cache: "no-store",
    });
    if (!reply.ok) throw new Error("transaction refused: " + reply.status);
    return (await reply.json()).transaction;
  };
  if (!channel) return;
  if (!/^[A-Za-z0-9_-]{43}$/.test(challenge)) { post("error"); return; }
  (async () => {
    for (const step of steps) {
      if (step.afterMs) await wait(step.afterMs);
      switch (step.status) {
        case "waiting": post("waiting"); break;
        case "ready": {
          let transaction = step.transaction;
          if (transaction === undefined) {
            try { transaction = await mint(); } catch { post("error"); return; }
          }
          post("ready", transaction);
          break;
        }
        case "expired": post("expired"); break;
        case "interactive":
          box.classList.add("show");
          post("interactive");
          await clicked();
          box.classList.remove("show");
          break;
        default: post("error"); return;
      }
    }
  })();
})();
</script>
</body>
</html>
`;
  return {
    html,
    headers: {
      "Content-Security-Policy": `default-src 'none'; script-src 'nonce-${nonce}'; style-src 'nonce-${nonce}'; connect-src 'self'; base-uri 'none'; form-action 'none'`,
      "Referrer-Policy": "no-referrer",
      "X-Content-Type-Options": "nosniff",
    },
  };
}

/**
 * The fake challenge widget: defines the global `turnstile` with render,
 * remove, reset, getResponse, isExpired, execute and ready. Each render asks
 * the stand-in (at the script's own origin) for its scripted steps and calls
 * the render options' callbacks accordingly.
 */
export const widgetScript = `(() => {
  "use strict";
  if (window.turnstile) return;
  const script = document.currentScript;
  const scriptUrl = script && script.src ? new URL(script.src) : null;
  const base = scriptUrl ? scriptUrl.origin : "";
  const widgets = new Map();
  let nextId = 1;
  const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const call = (fn, ...args) => {
    if (typeof fn !== "function") return;
    try { fn(...args); } catch (error) { setTimeout(() => { throw error; }); }
  };
  const lookup = (id) => (id === undefined ? widgets.values().next().value : widgets.get(id));

  async function run(widget) {
    const run = ++widget.run;
    const live = () => !widget.removed && widget.run === run;
    let steps;
    try {
      const reply = await fetch(base + "/turnstile/v0/widget", {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ sitekey: String(widget.params.sitekey || ""), action: String(widget.params.action || "") }),
        credentials: "omit",
        cache: "no-store",
      });
      if (!reply.ok) throw new Error("widget refused: " + reply.status);
      steps = (await reply.json()).steps;
    } catch {
      if (live()) call(widget.params["error-callback"], "standin-unreachable");
      return;
    }
    for (const step of steps) {
      if (step.afterMs) await wait(step.afterMs);
      if (!live()) return;
      switch (step.status) {
        case "waiting": break;
        case "ready":
          widget.response = step.token;
          call(widget.params.callback, step.token);
          break;
        case "expired":
          widget.response = null;
          call(widget.params["expired-callback"], "standin-expired");
          break;
        case "timeout":
          call(widget.params["timeout-callback"]);
          return;
        case "interactive": {
          const button = document.createElement("button");
          button.type = "button";
          button.textContent = "Verify you are human";
          button.setAttribute("data-standin-turnstile-confirm", widget.id);
          widget.root.appendChild(button);
          call(widget.params["before-interactive-callback"]);
          await new Promise((resolve) => button.addEventListener("click", resolve, { once: true }));
          button.remove();
          if (!live()) return;
          call(widget.params["after-interactive-callback"]);
          break;
        }
        default:
          call(widget.params["error-callback"], "standin-error");
          return;
      }
    }
  }

  function render(container, params) {
    const element = typeof container === "string" ? document.querySelector(container) : container;
    if (!element) throw new Error("turnstile.render: container not found");
    const id = "standin-widget-" + nextId++;
    const root = document.createElement("div");
    root.setAttribute("data-standin-turnstile", id);
    element.appendChild(root);
    const widget = { id, root, params: params || {}, removed: false, response: null, run: 0 };
    widgets.set(id, widget);
    run(widget);
    return id;
  }

  window.turnstile = {
    render,
    remove(id) {
      const widget = lookup(id);
      if (!widget) return;
      widget.removed = true;
      widget.root.remove();
      widgets.delete(widget.id);
    },
    reset(id) {
      const widget = lookup(id);
      if (!widget) return;
      widget.response = null;
      widget.root.replaceChildren();
      run(widget);
    },
    getResponse(id) {
      const widget = lookup(id);
      return widget && widget.response ? widget.response : undefined;
    },
    isExpired(id) {
      const widget = lookup(id);
      return !widget || !widget.response;
    },
    execute() {},
    ready(callback) { call(callback); },
  };

  const onload = scriptUrl && scriptUrl.searchParams.get("onload");
  if (onload && typeof window[onload] === "function") setTimeout(() => window[onload]());
})();
`;
