// Image questions in the real program: during a written test the screenshot
// toolbar's full-screenshot button captures this machine's X display, the
// screenshot becomes a card with its thumbnail, and the stand-in's streamed
// answer about the uploaded JPEG (its real pixel size) renders in the card;
// then two screenshots collected in multi-image mode are asked about as one
// question.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { promisify } from "node:util";
import { launchStandin, type LaunchedStandin } from "../support/standin-launcher.ts";
import { cards, elementArg, keepFailureScreenshot, screenshot, startWrittenTestSession } from "./session-setup.ts";
import { waitFor, type DesktopSession } from "./webdriver.ts";

const run = promisify(execFile);
let standin: LaunchedStandin;

before(async () => {
  // The stand-in's port is fixed by the build; the run's own network
  // namespace keeps it free for this run.
  standin = await launchStandin({ port: 8002, turnstile: false });
});
after(async () => {
  await standin?.close();
});

const control = <T>(method: string, path: string, body?: unknown) => standin.control<T>(method, path, body);

async function requests(path: string, recordId: number) {
  const res = await control<{ requests: { body: Record<string, unknown> }[] }>("GET", `/requests?path=${encodeURIComponent(path)}&method=POST`);
  return res.requests.filter((r) => r.body?.record_id === recordId);
}

const startWrittenTest = (email: string) => startWrittenTestSession(standin.url, email);

async function endSession(desktop: DesktopSession): Promise<void> {
  await desktop.click(await desktop.find("//button[normalize-space()='End']"));
  await waitFor("the finished written test", () =>
    desktop.execute<boolean>("return document.querySelector('[data-slot=interview-session]').dataset.status === '2';"),
  30000);
  assert.equal(await desktop.execute<boolean>("return !document.querySelector('[data-slot=screenshot-toolbar]');"), true);
}

test("a full screenshot during a written test becomes an image card answered by a stream; two collected screenshots are asked about at once", async () => {
  const { desktop, recordId } = await startWrittenTest("shots@example.com");
  try {
    // One full screenshot: a card with the page's own copy of the image, then the streamed answer about the upload.
    await screenshot(desktop);
    const answered = await waitFor(
      "the answered image card",
      async () => {
        const [card] = await cards(desktop);
        return card && card.ended && card.loaded ? card : null;
      },
      60000,
    );
    assert.match(answered.src ?? "", /^blob:brindlow:\/\/localhost\//);
    assert.equal(answered.imgWidth, 1920);
    assert.equal(answered.role, "1");
    assert.match(answered.text, /What the screenshot shows/);
    assert.match(answered.text, /1920 × 1080 pixels/);
    assert.ok(answered.table, "the answer's Markdown table is rendered");

    const uploads = (await control<{ images: { width: number; height: number; filename: string; contentType: string }[] }>("GET", "/copilot/vision/images")).images;
    assert.deepEqual(
      uploads.map((i) => [i.filename, i.contentType, i.width, i.height]),
      [["screenshot.jpg", "image/jpeg", 1920, 1080]],
    );
    const asked = await requests("/copilot/vision", recordId);
    assert.equal(asked.length, 1);
    assert.equal((asked[0]!.body.image_urls as string[]).length, 1);

    // Multi-image mode: two screenshots are collected (each card ends at once), then asked about together.
    await desktop.click(await desktop.find("//button[@data-slot='multi-image-button']"));
    await waitFor("multi-image mode", () => desktop.execute<boolean>("return document.querySelector('[data-slot=multi-image-button]').dataset.mode === 'on';"));
    await screenshot(desktop);
    await screenshot(desktop);
    await waitFor("two collected images", () =>
      desktop.execute<boolean>(
        "const b = document.querySelector('[data-slot=multi-image-button]'); return b.dataset.stateType === 'ready' && /2 img/.test(b.textContent);",
      ),
    30000);
    await waitFor("both collected images reported", async () => (await requests("/copilot/upload_image", recordId)).length === 2, 20000);
    const collected = (await cards(desktop)).slice(0, 2);
    assert.deepEqual(
      collected.map((c) => [c.role, c.loaded]),
      [
        ["2", true],
        ["2", true],
      ],
    );
    // A collected screenshot says what it is; it is no one's speech.
    for (const card of collected) {
      assert.match(card.text, /Collected for a multi-image question/);
      assert.doesNotMatch(card.text, /Candidate/);
    }
    await desktop.click(await desktop.find("//button[@data-slot='multi-image-button']"));
    const combined = await waitFor(
      "the answered multi-image question",
      async () => {
        const [card] = await cards(desktop);
        return card && card.ended && /Answer the questions in multiple images/.test(card.text) ? card : null;
      },
      60000,
    );
    assert.match(combined.text, /What the 2 screenshots show/);
    assert.equal(combined.src, null);
    const visionRequests = await requests("/copilot/vision", recordId);
    assert.equal(visionRequests.length, 2);
    assert.equal((visionRequests[1]!.body.image_urls as string[]).length, 2);
    assert.equal((await cards(desktop)).length, 4);
    // The outline, newest first: the question about both images, then each collected image and the first screenshot.
    assert.deepEqual(
      await desktop.execute<string[]>("return Array.from(document.querySelectorAll('[data-slot=question-outline-text]')).map((e) => e.textContent);"),
      ["Answer the questions in multiple images", "Image message (1)", "Image message (1)", "Image message (1)"],
    );

    await endSession(desktop);
  } catch (error) {
    await keepFailureScreenshot(desktop, "screenshot-question-failure");
    throw error;
  } finally {
    await desktop.close();
  }
});

test("periodic screenshots and a region marked by two triple clicks arrive as answered image cards", async () => {
  const { desktop, recordId } = await startWrittenTest("periodic@example.com");
  try {
    // The series takes its first screenshot as soon as it starts.
    await desktop.click(await desktop.find("//button[@data-slot='auto-screenshot-switch']"));
    const periodic = await waitFor(
      "the answered periodic screenshot",
      async () => {
        const [card] = await cards(desktop);
        return card && card.ended && card.loaded ? card : null;
      },
      60000,
    );
    assert.match(periodic.text, /1920 × 1080 pixels/);
    // Off again (a toggle within 800 ms of the last is ignored, so click until it takes).
    await waitFor("the series stopped", async () => {
      const switchEl = await desktop.find("//button[@data-slot='auto-screenshot-switch']");
      if ((await desktop.execute<string>("return arguments[0].getAttribute('aria-checked');", elementArg(switchEl))) === "false") return true;
      await desktop.click(switchEl);
      return false;
    });

    // Two triple clicks on the desktop, away from the program's window, mark a 200 × 60 region.
    const before = (await cards(desktop)).length;
    await run("xdotool", ["mousemove", "1660", "1000", "click", "--repeat", "3", "--delay", "80", "1"]);
    await waitFor("the first corner", () =>
      desktop.execute<boolean>("return document.querySelector('[data-slot=screenshot-toolbar]').dataset.tripleClickPhase === 'waiting-second-point';"),
    );
    // The window tells that the first corner was taken.
    assert.match(await desktop.execute<string>("return document.querySelector('[data-slot=triple-click-status]')?.textContent ?? '';"), /First corner marked/);
    await run("xdotool", ["mousemove", "1860", "1060", "click", "--repeat", "3", "--delay", "80", "1"]);
    const region = await waitFor(
      "the answered region card",
      async () => {
        const all = await cards(desktop);
        const [card] = all;
        return all.length > before && card && card.ended && card.loaded ? card : null;
      },
      60000,
    );
    const size = /(\d+) × (\d+) pixels/.exec(region.text);
    assert.ok(size, region.text);
    assert.ok(Math.abs(Number(size[1]) - 200) <= 1 && Math.abs(Number(size[2]) - 60) <= 1, `region size ${size[0]}`);
    assert.ok(Math.abs(region.imgWidth - 200) <= 1);

    const kept = (await control<{ images: { width: number; height: number }[] }>("GET", "/copilot/vision/images")).images;
    assert.ok(kept.length >= 2);
    assert.equal((await requests("/copilot/vision", recordId)).length, (await cards(desktop)).length);
    await endSession(desktop);
  } catch (error) {
    await keepFailureScreenshot(desktop, "screenshot-periodic-failure");
    throw error;
  } finally {
    await desktop.close();
  }
});
