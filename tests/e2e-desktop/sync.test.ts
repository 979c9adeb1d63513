// A phone follows and steers the real program: Chromium at a phone's size
// (390 × 844) opens the viewer link that the program's phone-sync dialog
// shows, as it stands, on the stand-in started as `make run` starts it (on
// port 8002 with the program's own front end, whose viewer page it serves),
// and the stand-in relays between the two. A screenshot asked for on
// the phone is taken by the program (the whole X display) and both sides show
// the answered image card; "Answer now" on the phone makes the program
// answer the question it is still hearing; ending the session on the desktop
// shows the ended state on the phone.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import type { Browser, Page } from "playwright-core";
import { chromiumArgs, chromiumPath } from "../support/chromium.ts";
import { launchStandin, type LaunchedStandin } from "../support/standin-launcher.ts";
import { scaled } from "../support/timeout-scale.ts";
import { cards, keepFailureScreenshot, openReadyRecord, signedInRecord, standinControl } from "./session-setup.ts";
import { root, startDesktop, waitFor, type DesktopSession } from "./webdriver.ts";

const run = promisify(execFile);
// The desktop tests run with the stand-in's Node modules, which hold the browser driver.
const { chromium } = createRequire(join(root, "standin", "package.json"))("playwright-core") as typeof import("playwright-core");
const QUESTION = "What is a hash map?";
// The front end the program embeds; the phone loads the same build.
const frontendDist = join(process.env.BUILD_DIR ?? join(root, "build"), "manifest", "frontend-dist");

let standin: LaunchedStandin;
let browser: Browser;
let work: string;
let wav: string;
before(async () => {
  assert.ok(existsSync(join(frontendDist, "index.html")), `the program's front end is missing at ${frontendDist}: run make build`);
  // As scripts/run starts it (the bot check off, so no widget is involved).
  standin = await launchStandin({ port: 8002, turnstile: false, args: ["--frontend-dist", frontendDist] });
  browser = await chromium.launch({
    executablePath: chromiumPath,
    args: [...chromiumArgs],
  });
  work = mkdtempSync(join(tmpdir(), "desktop-sync-"));
  wav = join(work, "question.wav");
  await run("espeak-ng", ["-v", "en-us", "-w", join(work, "spoken.wav"), QUESTION]);
  await run("sox", [join(work, "spoken.wav"), wav, "pad", "1", "2"]);
});
after(async () => {
  await browser?.close();
  await standin?.close();
  if (work) rmSync(work, { recursive: true, force: true });
});

const control = <T>(method: string, path: string, body?: unknown) => standinControl<T>(standin.url, method, path, body);

/**
 * A phone's browser on the viewer link, as the dialog shows it: the web app's
 * origin, which in this build is the stand-in's, and the stand-in serves the
 * viewer page of the same build there.
 */
async function openPhone(link: string): Promise<Page> {
  assert.equal(new URL(link).origin, standin.url, "the link points at the stand-in of make run");
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, locale: "en-US", isMobile: true, hasTouch: true });
  context.setDefaultTimeout(scaled(30_000));
  const phone = await context.newPage();
  await phone.goto(link);
  await phone.locator("[data-slot=viewer-status][data-state=connected]").waitFor();
  // The session's own record, not an error or an empty page.
  await phone.locator("[data-slot=viewer-header]", { hasText: "Backend Engineer" }).waitFor();
  return phone;
}

/** The viewer link, as the phone-sync dialog shows it. */
async function viewerLink(desktop: DesktopSession): Promise<string> {
  await desktop.click(await desktop.find("//button[@data-slot='sync-link-button']"));
  const link = await waitFor("the viewer link", () => desktop.execute<string | null>("return document.querySelector('[data-slot=sync-link-url]')?.textContent ?? null;"), 30000);
  assert.match(link, /\/sync\/\d+\?token=[0-9a-f]+$/);
  await desktop.execute("document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true })); return null;");
  await waitFor("the dialog closed", () => desktop.execute<boolean>("return !document.querySelector('[data-slot=sync-link-dialog]');"));
  return link;
}

/** A running interview in the program, heard through this computer's audio, with a phone following it. */
async function runningInterviewWithPhone(email: string): Promise<{ desktop: DesktopSession; phone: Page; recordId: number }> {
  const { token, recordId } = await signedInRecord(standin.url, email, { company: "Acme", position: "Backend Engineer", interview_type: 1, language_name: "英文" });
  const desktop = await startDesktop();
  try {
    await openReadyRecord(desktop, token, recordId);
    await desktop.click(await waitFor("the system-audio mode", () => desktop.find("//*[@role='radio'][normalize-space()='Online interview on this computer']")));
    await desktop.click(await desktop.find("//button[normalize-space()='Start']"));
    await waitFor("the session in progress with its sync connection", async () => {
      // Running, and listening for screenshots (a remote command is taken from then on).
      const running = await desktop.execute<boolean>(
        "const bar = document.querySelector('[data-slot=screenshot-toolbar]');" +
          "return document.querySelector('[data-slot=interview-session]').dataset.status === '1' && !!bar && bar.dataset.listenerReady === 'true';",
      );
      const hosts = (await control<{ connections: { record_id: number; endpoint: string }[] }>("GET", "/sync/connections")).connections;
      return running && hosts.some((c) => Number(c.record_id) === recordId && c.endpoint === "host");
    }, 30000);
    const phone = await openPhone(await viewerLink(desktop));
    return { desktop, phone, recordId };
  } catch (error) {
    await keepFailureScreenshot(desktop, "desktop-sync-setup-failure");
    await desktop.close();
    throw error;
  }
}

const phoneItems = (phone: Page) =>
  phone.locator("[data-slot=viewer-item]").evaluateAll((items) =>
    items.map((item) => {
      const img = item.querySelector<HTMLImageElement>("[data-slot=viewer-images] img");
      const answer = item.querySelector<HTMLElement>("[data-slot=viewer-answer]");
      return {
        pending: (item as HTMLElement).dataset.pending === "true",
        question: item.querySelector("[data-slot=viewer-question-text]")?.textContent ?? "",
        image: img ? { src: img.getAttribute("src") ?? "", loaded: img.complete && img.naturalWidth > 0 } : null,
        answer: answer?.textContent ?? "",
        complete: answer?.dataset.complete === "true",
      };
    }),
  );

test("a screenshot asked for on the phone is taken by the program, and both sides show the answered image card", async () => {
  const { desktop, phone, recordId } = await runningInterviewWithPhone("sync-shot@example.com");
  try {
    await control("POST", "/replies", { path: "/copilot/vision", stream: { answer: "The screen shows a terminal with a failing build." } });
    await phone.locator("[data-slot=viewer-screenshot]").click();
    await phone.getByText("Screenshot requested.").waitFor();

    // The program took a screenshot of its whole display and asked about it.
    const card = await waitFor(
      "the answered image card on the desktop",
      async () => {
        const [first] = await cards(desktop);
        return first?.ended && first.loaded && /failing build/.test(first.text) ? first : null;
      },
      60000,
    );
    assert.equal(card.imgWidth, 1920);
    const shots = (await control<{ images: { width: number; height: number }[] }>("GET", "/copilot/vision/images")).images;
    assert.deepEqual(shots.map((s) => [s.width, s.height]), [[1920, 1080]]);
    const commands = (await control<{ commands: { record_id: number; command: string; action: string; target: string }[] }>("GET", "/sync/messages")).commands;
    assert.deepEqual(commands.filter((c) => c.record_id === recordId).map((c) => [c.target, c.command, c.action]), [["host", "screenshot", "fullscreen"]]);

    // The phone shows the same question: the uploaded image and the streamed answer.
    const item = await waitFor(
      "the answered image card on the phone",
      async () => (await phoneItems(phone)).find((i) => i.image?.loaded && i.complete && /failing build/.test(i.answer)),
      60000,
    );
    assert.match(item.image!.src, /^http:\/\/127\.0\.0\.1:8002\/copilot\/screenshots\//);
  } catch (error) {
    await keepFailureScreenshot(desktop, "desktop-sync-screenshot-failure");
    throw error;
  } finally {
    await phone.context().close();
    await desktop.close();
  }
});

test("Answer now on the phone makes the program answer the question it is still hearing; ending it shows on the phone", async () => {
  // The recognizer leaves the question open: its words arrive, its end never does.
  await control("PUT", "/asr/config", { finals: false });
  try {
    const { desktop, phone, recordId } = await runningInterviewWithPhone("sync-answer-now@example.com");
    try {
      const pending = phone.locator("[data-slot=viewer-item][data-pending=true]");
      let heard = false;
      for (let play = 0; play < 3 && !heard; play++) {
        await run("paplay", ["-d", "test_speaker", wav]);
        heard = await pending.filter({ hasText: "hash map" }).waitFor({ timeout: scaled(30_000) }).then(() => true, () => false);
      }
      assert.ok(heard, "the question being heard never reached the phone");
      // Nothing has asked for an answer yet: the question is still open on the desktop.
      assert.equal((await cards(desktop)).some((c) => c.ended), false);
      await pending.locator("[data-slot=viewer-answer-now]").click();

      // The program closes the question and streams its answer; the phone follows.
      await waitFor("the answered question on the desktop", async () => (await cards(desktop)).some((c) => c.ended && /hash map/i.test(c.text) && c.table), 60000);
      const asked = (await control<{ requests: { body: { record_id?: number; question?: string } }[] }>("GET", `/requests?path=${encodeURIComponent("/copilot/question")}&method=POST`)).requests.filter(
        (r) => r.body.record_id === recordId,
      );
      assert.equal(asked.length, 1);
      assert.match(asked[0]!.body.question ?? "", /hash map/i);
      const messages = (await control<{ messages: { recordId: number; endpoint: string; message: { type: string; content?: { status?: string } } }[] }>("GET", "/sync/messages")).messages;
      assert.ok(messages.some((m) => Number(m.recordId) === recordId && m.message.type === "answer_now_ack" && m.message.content?.status === "submitted"));
      await waitFor("the answer on the phone", async () => {
        const items = await phoneItems(phone);
        return !items.some((i) => i.pending) && items.some((i) => i.complete && /hash map/i.test(i.question) && i.answer.length > 0);
      }, 60000);

      await desktop.click(await desktop.find("//button[normalize-space()='End']"));
      await phone.locator("[data-slot=viewer-status]", { hasText: "Interview ended" }).waitFor();
      assert.equal(await phone.locator("[data-slot=viewer-screenshot]").count(), 0);
    } catch (error) {
      await keepFailureScreenshot(desktop, "desktop-sync-answer-now-failure");
      throw error;
    } finally {
      await phone.context().close();
      await desktop.close();
    }
  } finally {
    await control("PUT", "/asr/config", { finals: true });
  }
});
