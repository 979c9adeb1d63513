import { expect, test, type Browser, type Page } from "@playwright/test";
import { StreamClient } from "../../standin/test/helpers";
import { control, serviceCall, standin, standinUrl } from "./standin";
import { scaled } from "../../tests/support/timeout-scale.ts";

// The phone viewer through the real stand-in relay: the session's side is driven
// over the service's own REST calls and the host socket, as the desktop page makes them.
const phone = { width: 390, height: 844 };

const api = serviceCall;

async function runningRecord(name: string) {
  const { token } = await standin.session(`${name}-${Date.now().toString(36)}@example.com`);
  const { record_id: recordId } = await api<{ record_id: number }>(token, "POST", "/copilot/create", { company: "Acme", position: "Backend engineer", interview_type: 1 });
  await api(token, "POST", "/copilot/start", { record_id: recordId });
  const { short_token: shortToken } = await api<{ short_token: string }>(token, "GET", "/login/generate_short_token");
  return { token, recordId, shortToken };
}

// Every console line of each viewer page: the page's own, its errors and the browser's (network
// failures with their addresses), to show the link's token is never written there.
const consoleLines = new WeakMap<Page, string[]>();

async function recordConsole(page: Page): Promise<void> {
  const lines: string[] = [];
  consoleLines.set(page, lines);
  page.on("console", (message) => lines.push(`${message.type()}: ${message.text()}`));
  page.on("pageerror", (error) => lines.push(`pageerror: ${error.message}`));
  const browserLog = await page.context().newCDPSession(page);
  browserLog.on("Log.entryAdded", ({ entry }) => lines.push(`${entry.source}: ${entry.text} ${entry.url ?? ""}`));
  await browserLog.send("Log.enable");
}

function expectNoTokenInConsole(page: Page, shortToken: string): void {
  const lines = consoleLines.get(page) ?? [];
  expect(lines.filter((line) => line.includes(shortToken))).toEqual([]);
}

async function openViewer(browser: Browser, recordId: number, shortToken: string, before?: (page: Page) => Promise<void>): Promise<Page> {
  const context = await browser.newContext({ viewport: phone, locale: "en-US" });
  const page = await context.newPage();
  await recordConsole(page);
  await before?.(page);
  await page.goto(`/sync/${recordId}?token=${shortToken}`);
  await expect(page.locator("[data-slot=viewer-status]")).toHaveText("Connected");
  return page;
}

/** Counts the sync sockets the page opens (created synchronously by the client's attempts). */
async function countSyncSockets(page: Page): Promise<void> {
  await page.addInitScript(() => {
    const Native = window.WebSocket;
    const counted = { sockets: 0 };
    (window as unknown as { __syncSockets: typeof counted }).__syncSockets = counted;
    window.WebSocket = new Proxy(Native, {
      construct(target, args: [string | URL, (string | string[])?]) {
        if (String(args[0]).includes("/copilot/sync?")) counted.sockets += 1;
        return Reflect.construct(target, args) as WebSocket;
      },
    });
  });
}
const syncSocketsOpened = (page: Page) => page.evaluate(() => (window as unknown as { __syncSockets: { sockets: number } }).__syncSockets.sockets);

interface FloodWatch {
  counting: boolean;
  commits: number;
  frames: number;
  busiestFrame: number;
  longestTask: number;
}
type FloodWindow = Window & { __flood: FloodWatch };

/**
 * Runs in the page before its scripts: counts React's commits (through the
 * developer-tools hook React reports every commit to) and the animation
 * frames while `counting` is on, the most commits between two frames, and
 * the longest main-thread task.
 */
function watchFlood(): void {
  const seen: FloodWatch = { counting: false, commits: 0, frames: 0, busiestFrame: 0, longestTask: 0 };
  (window as unknown as FloodWindow).__flood = seen;
  let thisFrame = 0;
  (window as unknown as { __REACT_DEVTOOLS_GLOBAL_HOOK__: unknown }).__REACT_DEVTOOLS_GLOBAL_HOOK__ = {
    supportsFiber: true,
    renderers: new Map(),
    inject: () => 1,
    onCommitFiberRoot: () => {
      if (!seen.counting) return;
      seen.commits += 1;
      thisFrame += 1;
      seen.busiestFrame = Math.max(seen.busiestFrame, thisFrame);
    },
    onCommitFiberUnmount: () => undefined,
    onPostCommitFiberRoot: () => undefined,
    checkDCE: () => undefined,
  };
  const frame = () => {
    if (seen.counting) seen.frames += 1;
    thisFrame = 0;
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) if (seen.counting) seen.longestTask = Math.max(seen.longestTask, entry.duration);
  }).observe({ type: "longtask", buffered: true });
}

function hostSocket(recordId: number, shortToken: string) {
  const query = new URLSearchParams({ record_id: String(recordId), short_token: shortToken, client_region: "US" });
  return StreamClient.connect(`${standinUrl.replace("http", "ws")}/copilot/sync_host?${query}`);
}

test.describe("sync viewer on a phone", () => {
  // Two or three pages per test, each loading the whole front end: a busy machine needs the room.
  test.describe.configure({ timeout: scaled(180_000) });
  test("follows a question and its streamed answer, then shows the ended session", async ({ browser }) => {
    const { token, recordId, shortToken } = await runningRecord("sync-follow");
    const page = await openViewer(browser, recordId, shortToken);
    await expect(page.locator("[data-slot=viewer-record]")).toHaveText("Acme - Backend engineer");
    await expect(page.locator("[data-slot=viewer-waiting]")).toBeVisible();

    // The desktop asks its question: the answer stream's chunks reach the viewer while they stream,
    // a few seconds apart.
    await control("POST", "/replies", {
      path: "/copilot/question",
      stream: { question: "What is a hash map", pieces: ["A hash map ", "stores values ", "under keys."], delayMs: scaled(2500) },
    });
    const answer = fetch(`${standinUrl}/copilot/question`, {
      method: "POST",
      headers: { "jwt-token": token },
      body: JSON.stringify({ question: "What is a hash map", record_id: recordId }),
    }).then((reply) => reply.text());
    const item = page.locator("[data-slot=viewer-item]").first();
    const shown = item.locator("[data-slot=viewer-answer]");
    await expect(item.locator("[data-slot=viewer-question-text]")).toHaveText("What is a hash map");
    await expect(shown).toContainText("A hash map");
    await expect(shown).toHaveAttribute("data-complete", "false");
    expect(await shown.textContent()).not.toContain("under keys.");
    await answer;
    await expect(shown).toHaveAttribute("data-complete", "true");
    await expect(shown).toContainText("A hash map stores values under keys.");

    // The viewer's requests carry the short token and no referrer, never the session.
    const reads = await standin.requests("/copilot/detail", "GET");
    const mine = reads.filter((r) => r.headers["short-token"] === shortToken);
    expect(mine.length).toBeGreaterThan(0);
    for (const read of mine) {
      expect(read.headers.referer).toBeUndefined();
      expect(read.headers["jwt-token"]).toBeUndefined();
    }

    await api(token, "POST", "/copilot/finish", { record_id: recordId });
    await expect(page.locator("[data-slot=viewer-status]")).toHaveText("Interview ended");
    await expect(page.locator("[data-slot=viewer-screenshot]")).toHaveCount(0);
    await expect(item.locator("[data-slot=viewer-question-text]")).toHaveText("What is a hash map");
    expectNoTokenInConsole(page, shortToken);
  });

  test("Answer now reaches the host, whose acknowledgement clears the pending question", async ({ browser }) => {
    const { recordId, shortToken } = await runningRecord("sync-answer-now");
    const host = await hostSocket(recordId, shortToken);
    expect(host.unexpected).toBeNull();
    const page = await openViewer(browser, recordId, shortToken);
    let acknowledged = false;
    host.ws.on("message", (data) => {
      const message = JSON.parse(data.toString()) as { type: string; content?: { command?: string; payload?: { message_id?: string } } };
      if (message.type === "command" && message.content?.command === "answer_now") {
        acknowledged = true;
        host.send(JSON.stringify({ type: "answer_now_ack", content: { message_id: message.content.payload?.message_id, status: "submitted" } }));
      }
    });
    // The host publishes its pending question every second, as the live page does.
    const publish = setInterval(() => {
      if (!acknowledged) host.send(JSON.stringify({ type: "interview_pending", content: { id: "card-1", text: "Tell me about yourself", canAnswer: true } }));
    }, 1000);
    try {
      const pending = page.locator("[data-slot=viewer-item][data-pending=true]");
      await expect(pending.locator("[data-slot=viewer-question-text]")).toHaveText("Tell me about yourself");
      await pending.locator("[data-slot=viewer-answer-now]").click();
      await expect(page.locator("[data-slot=viewer-item][data-pending=true]")).toHaveCount(0);
      expect(acknowledged).toBe(true);
    } finally {
      clearInterval(publish);
      host.close();
    }
  });

  test("a remote screenshot request reaches the host, and a second one waits for the cool-down", async ({ browser }) => {
    const { recordId, shortToken } = await runningRecord("sync-screenshot");
    const host = await hostSocket(recordId, shortToken);
    // The page's clock stands still from the first request on, so the cool-down lasts exactly as
    // long as the test lets it, however slow the machine is.
    const context = await browser.newContext({ viewport: phone, locale: "en-US" });
    const page = await context.newPage();
    await page.clock.install();
    await page.goto(`/sync/${recordId}?token=${shortToken}`);
    await expect(page.locator("[data-slot=viewer-status]")).toHaveText("Connected");
    await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
    const commands = () => host.messages.filter((m) => m.type === "command" && m.content?.command === "screenshot");
    const button = page.locator("[data-slot=viewer-screenshot]");
    try {
      await button.click();
      await expect.poll(() => commands().length).toBe(1);
      // Cooling down: refused, and the tooltip says why.
      await expect(button).toBeDisabled();
      await expect(button).toHaveAttribute("title", "Please wait before taking another screenshot.");
      // The notice shows once its animation frame has run.
      await page.clock.runFor(100);
      await expect(page.getByText("Screenshot requested.")).toBeVisible();
      await page.clock.runFor(1800);
      await expect(button).toBeDisabled();
      await page.clock.runFor(100);
      await expect(button).toBeEnabled();
      await expect(button).toHaveAttribute("title", "Take a full-screen screenshot on your computer");
      await button.click();
      await expect.poll(() => commands().length).toBe(2);
    } finally {
      host.close();
      await context.close();
    }
  });

  for (const language of ["en", "zh"] as const) {
    test(`a second viewer replacing the first shows the replaced state (the service's ${language} notice), and the first never reconnects`, async ({ browser }) => {
      const { recordId, shortToken } = await runningRecord(`sync-replaced-${language}`);
      await control("PUT", "/sync/config", { singleViewer: true, replacedLanguage: language });
      try {
        // The first page's clock is the test's, so its reconnect timers can be run at once.
        const first = await openViewer(browser, recordId, shortToken, async (page) => {
          await countSyncSockets(page);
          await page.clock.install();
        });
        expect(await syncSocketsOpened(first)).toBe(1);
        await openViewer(browser, recordId, shortToken);
        await expect(first.locator("[data-slot=viewer-replaced]")).toContainText("Another device has connected. Sync has stopped here.");
        await expect(first.locator("[data-slot=viewer-status]")).toHaveText("Replaced");
        // Well past the longest reconnect delay and the heartbeat check: no new socket.
        await first.clock.fastForward("02:00");
        expect(await syncSocketsOpened(first)).toBe(1);
        await expect(first.locator("[data-slot=viewer-status]")).toHaveText("Replaced");
        const { connections } = await control<{ connections: { record_id: number; endpoint: string }[] }>("GET", "/sync/connections");
        expect(connections.filter((c) => c.record_id === recordId && c.endpoint === "viewer")).toHaveLength(1);
        expectNoTokenInConsole(first, shortToken);
      } finally {
        await control("PUT", "/sync/config", { singleViewer: false, replacedLanguage: "en" });
      }
    });
  }

  test("an expired link shows the expired state, also on a page that was following", async ({ browser }) => {
    const { recordId, shortToken } = await runningRecord("sync-expired");
    const page = await openViewer(browser, recordId, shortToken);
    await control("POST", "/sync/short_tokens/expire");
    await expect(page.locator("[data-slot=viewer-expired]")).toContainText("This sync link has expired");
    const again = await browser.newPage({ viewport: phone });
    await recordConsole(again);
    await again.goto(`/sync/${recordId}?token=${shortToken}`);
    await expect(again.locator("[data-slot=viewer-expired]")).toContainText("Open Phone sync on your computer and scan the new QR code.");
    expectNoTokenInConsole(page, shortToken);
    expectNoTokenInConsole(again, shortToken);
  });

  test("pausing drops what arrives meanwhile and the host's scrolling; text size stays between 12 and 20 px", async ({ browser }) => {
    const { token, recordId, shortToken } = await runningRecord("sync-pause");
    const page = await openViewer(browser, recordId, shortToken);
    const start = Math.floor(Date.now() / 1000);
    let sessions = 0;
    // One question and its complete answer, as the service relays a session's chunks.
    const ask = async (question: string) => {
      sessions += 1;
      const chunk = (type: string, content: string) => ({ type, content, is_end: true, fast_response: false, time: start + sessions, session_id: `s-${sessions}` });
      for (const message of [chunk("question", question), chunk("answer", `${"An answer line. ".repeat(40)}`)]) {
        await control("POST", "/sync/send", { record_id: recordId, to: "viewers", message });
      }
    };
    const scroll = (action: "up" | "down") =>
      api(token, "POST", "/copilot/sync_command", { record_id: recordId, command: "scroll", action, payload: { target: "content", unit: "px", amount: 200 } });
    const scrolled = () => page.evaluate(() => document.scrollingElement!.scrollTop);
    const questions = page.locator("[data-slot=viewer-question-text]");

    for (let i = 1; i <= 6; i++) await ask(`Question ${i}`);
    await expect(questions).toHaveText(["Question 6", "Question 5", "Question 4", "Question 3", "Question 2", "Question 1"]);
    expect(await scrolled()).toBe(0);

    await page.getByRole("button", { name: "Pause sync" }).click();
    await expect(page.locator("[data-slot=viewer-paused]")).toHaveText("Sync paused. New messages won't appear until you resume.");
    await ask("Asked while paused");
    await scroll("down");
    await page.getByRole("button", { name: "Resume sync" }).click();
    await expect(page.locator("[data-slot=viewer-paused]")).toHaveCount(0);
    // What came after the resume shows; what came while paused is gone for good, scroll included.
    await ask("Asked after resuming");
    await expect(questions.first()).toHaveText("Asked after resuming");
    await expect(page.getByText("Asked while paused")).toHaveCount(0);
    expect(await scrolled()).toBe(0);
    await scroll("down");
    await expect.poll(scrolled).toBe(200);
    await scroll("up");
    await expect.poll(scrolled).toBe(0);

    await page.getByRole("button", { name: "Sync settings" }).click();
    const size = page.locator("[data-slot=viewer-font-size]");
    await expect(size).toHaveText("14px Default");
    const larger = page.getByRole("button", { name: "Larger text" });
    for (let i = 0; i < 6; i++) await larger.click();
    await expect(size).toHaveText("20px");
    await expect(larger).toBeDisabled();
    await expect(questions.first()).toHaveCSS("font-size", "20px");
    // The size is the shared setting: a new load of the page keeps it.
    await page.reload();
    await expect(page.locator("[data-slot=viewer-status]")).toHaveText("Connected");
    await page.getByRole("button", { name: "Sync settings" }).click();
    await expect(size).toHaveText("20px");
    const smaller = page.getByRole("button", { name: "Smaller text" });
    for (let i = 0; i < 8; i++) await smaller.click();
    await expect(size).toHaveText("12px");
    await expect(smaller).toBeDisabled();
    await page.keyboard.press("Escape");
    await expect(page.locator("[data-slot=viewer-settings]")).toHaveCount(0);
    await page.context().close();
  });

  test("a flood of answer chunks and pending-question updates leaves the page responsive and the answer whole", async ({ browser }) => {
    const { token, recordId, shortToken } = await runningRecord("sync-flood");
    const host = await hostSocket(recordId, shortToken);
    const page = await openViewer(browser, recordId, shortToken, async (p) => {
      await p.addInitScript(watchFlood);
    });
    const failures: string[] = [];
    page.on("pageerror", (error) => failures.push(error.message));
    page.on("console", (message) => {
      if (message.type() === "error") failures.push(message.text());
    });

    await page.evaluate(() => ((window as unknown as FloodWindow).__flood.counting = true));
    const pieces = Array.from({ length: 3000 }, (_, i) => `word${i}${i % 40 === 39 ? ".\n\n" : " "}`);
    await control("POST", "/replies", { path: "/copilot/question", stream: { question: "Explain the flood", pieces, delayMs: 0 } });
    const answer = fetch(`${standinUrl}/copilot/question`, {
      method: "POST",
      headers: { "jwt-token": token },
      body: JSON.stringify({ question: "Explain the flood", record_id: recordId }),
    }).then((reply) => reply.text());
    // The host's pending question, growing word by word as the recognizer hears it, all at once.
    const pendingText = (i: number) => JSON.stringify({ type: "interview_pending", content: { id: "card-flood", text: `Next question ${i}`, canAnswer: true } });
    for (let i = 1; i <= 1000; i++) host.send(pendingText(i));
    // Then once a second, as the live page publishes it, so it stays on the viewer.
    const publish = setInterval(() => host.send(pendingText(1000)), 1000);
    try {
      await answer;
      const item = page.locator("[data-slot=viewer-item]", { has: page.locator("[data-slot=viewer-question-text]", { hasText: "Explain the flood" }) });
      const shown = item.locator("[data-slot=viewer-answer]");
      await expect(shown).toHaveAttribute("data-complete", "true");
      const expected = pieces.join("").replace(/\s+/g, " ").trim();
      await expect.poll(async () => ((await shown.locator(".markdown-content").innerText()) ?? "").replace(/\s+/g, " ").trim()).toBe(expected);
      const flood = await page.evaluate(() => {
        const seen = (window as unknown as FloodWindow).__flood;
        seen.counting = false;
        return seen;
      });
      console.log(`sync viewer flood: ${flood.commits} React commits in ${flood.frames} frames, at most ${flood.busiestFrame} in one; longest main-thread task ${Math.round(flood.longestTask)} ms`);
      await expect(page.locator("[data-slot=viewer-item][data-pending=true] [data-slot=viewer-question-text]")).toHaveText("Next question 1000");
      expect(failures).toEqual([]);
      // The 4,000 messages reached React a frame at a time, not one render each.
      expect(flood.commits).toBeLessThanOrEqual(3 * flood.frames + 30);
    } finally {
      clearInterval(publish);
      host.close();
      await page.context().close();
    }
  });

  // Pieces of one answer, the socket dropped between the first and the rest: `ended` says whether the
  // answer ends while the viewer is away, or after it has reconnected.
  for (const ended of [true, false]) {
    test(`an answer streaming while the viewer's socket drops is whole after the reconnect (${ended ? "ended while away" : "ends after the reconnect"})`, async ({ browser }) => {
      const { token, recordId, shortToken } = await runningRecord(`sync-gap-${ended ? "away" : "back"}`);
      const latch = (name: string) => `${name}-${recordId}`;
      const piece = (content: string) => ({ type: "answer", content, is_end: false });
      const events = [
        piece("First part, "),
        piece("second part, "),
        { waitFor: latch("dropped") },
        piece("lost while away, "),
        ...(ended ? [] : [{ waitFor: latch("back") }]),
        piece("after the gap, "),
      ];
      await control("POST", "/replies", { path: "/copilot/question", stream: { question: "Tell me about gaps", events, pieces: ["the end."], delayMs: 0 } });
      // The page's clock is the test's once the answer has started, so the reconnect waits for the test.
      const page = await openViewer(browser, recordId, shortToken, (p) => p.clock.install());
      const answer = fetch(`${standinUrl}/copilot/question`, {
        method: "POST",
        headers: { "jwt-token": token },
        body: JSON.stringify({ question: "Tell me about gaps", record_id: recordId }),
      }).then((reply) => reply.text());
      const items = page.locator("[data-slot=viewer-item]");
      const shown = items.first().locator("[data-slot=viewer-answer]");
      await expect(shown).toContainText("First part, second part,");
      await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
      await control("POST", "/sync/close", { record_id: recordId, endpoint: "viewer" });
      await control("POST", "/latches/release", { name: latch("dropped") });
      if (ended) await answer;
      else await expect.poll(async () => (await control<{ waiting: Record<string, number> }>("GET", "/latches")).waiting[latch("back")] ?? 0).toBe(1);
      // Well past the first reconnect delay.
      await page.clock.runFor(5000);
      await page.clock.resume();
      await expect(page.locator("[data-slot=viewer-status]")).toHaveText("Connected");
      if (!ended) {
        await control("POST", "/latches/release", { name: latch("back") });
        await answer;
      }
      await expect(shown).toHaveAttribute("data-complete", "true");
      await expect(shown.locator(".markdown-content")).toHaveText("First part, second part, lost while away, after the gap, the end.");
      // One card for the question: the stored answer took the cut one's place.
      await expect(items).toHaveCount(1);
      await expect(items.locator("[data-slot=viewer-question-text]")).toHaveText("Tell me about gaps");
      await page.context().close();
    });
  }

  test("a link with another user's token shows the invalid-link state and stops asking", async ({ browser }) => {
    const { recordId } = await runningRecord("sync-owner");
    const other = await runningRecord("sync-other");
    const context = await browser.newContext({ viewport: phone, locale: "en-US" });
    const page = await context.newPage();
    await countSyncSockets(page);
    await page.clock.install();
    const reads = async () => (await standin.requests("/copilot/detail", "GET")).filter((r) => r.headers["short-token"] === other.shortToken).length;
    await page.goto(`/sync/${recordId}?token=${other.shortToken}`);
    await expect(page.locator("[data-slot=viewer-access-restricted]")).toContainText("This link is invalid or has expired. Please request a new one.");
    const readsBefore = await reads();
    const socketsBefore = await syncSocketsOpened(page);
    // Well past the longest reconnect delay and the heartbeat check: no socket, no further read.
    await page.clock.fastForward("02:00");
    expect(await syncSocketsOpened(page)).toBe(socketsBefore);
    expect(await reads()).toBe(readsBefore);
    await expect(page.locator("[data-slot=viewer-access-restricted]")).toBeVisible();
    await context.close();
  });

  test("an answer nested thousands of levels deep is shown to the nesting bound, the rest as text, without a page error", async ({ browser }) => {
    const { token, recordId, shortToken } = await runningRecord("sync-deep");
    const page = await openViewer(browser, recordId, shortToken);
    const deepList = Array.from({ length: 300 }, (_, i) => `${"  ".repeat(i)}- level ${i + 1}`).join("\n");
    const deep = ["## Deep", "", `${"> ".repeat(5000)}deep quote`, "", deepList, "", "The end."].join("\n");
    const pieces = Array.from({ length: Math.ceil(deep.length / 4000) }, (_, i) => deep.slice(i * 4000, (i + 1) * 4000));
    await control("POST", "/replies", { path: "/copilot/question", stream: { question: "Nest it", pieces, delayMs: 20 } });
    await fetch(`${standinUrl}/copilot/question`, { method: "POST", headers: { "jwt-token": token }, body: JSON.stringify({ question: "Nest it", record_id: recordId }) }).then((reply) => reply.text());
    const shown = page.locator("[data-slot=viewer-item]").first().locator("[data-slot=viewer-answer]");
    await expect(shown).toHaveAttribute("data-complete", "true");
    await expect(shown.getByRole("heading", { level: 2 })).toHaveText("Deep");
    await expect(shown).toContainText("deep quote");
    await expect(shown).toContainText("level 300");
    await expect(shown.locator("p").last()).toHaveText("The end.");
    await expect(shown.locator(".markdown-fallback")).toHaveCount(0);
    const depth = (selector: string) =>
      shown.evaluate((root, s) => {
        let deepest = 0;
        for (const element of root.querySelectorAll(s)) {
          let d = 0;
          for (let e: Element | null = element; e && e !== root; e = e.parentElement) if (e.matches(s)) d++;
          deepest = Math.max(deepest, d);
        }
        return deepest;
      }, selector);
    expect(await depth("blockquote")).toBe(16);
    expect(await depth("ul")).toBe(16);
    const lines = consoleLines.get(page) ?? [];
    expect(lines.filter((line) => line.startsWith("pageerror") || /Maximum (call stack|update depth)|Markdown/.test(line))).toEqual([]);
    await page.context().close();
  });

  test("a link without a token is refused without a request", async ({ page }) => {
    await page.setViewportSize(phone);
    const before = (await standin.requests("/copilot/detail", "GET")).length;
    await page.goto("/sync/77");
    await expect(page.locator("[data-slot=viewer-access-restricted]")).toContainText("Access Restricted");
    expect((await standin.requests("/copilot/detail", "GET")).length).toBe(before);
  });
});
