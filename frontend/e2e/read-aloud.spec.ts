/**
 * Read aloud in Chromium, where the user hears it: the page's synthesis
 * client and streaming player (the read-aloud harness, e2e/tts-harness) play
 * the stand-in's real MP3 through Chromium's audio output into a PulseAudio
 * null sink of this file's own (the browser's default sink), and the test
 * measures the sound on the sink's monitor: a streamed answer is heard while it arrives, and a one-shot
 * synthesis is heard to its end.
 */
import { mkdtempSync, rmSync } from "node:fs";
import type { Server } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium, expect, test, type Browser, type Page } from "@playwright/test";
import { chromiumArgs, chromiumPath } from "../../tests/support/chromium.ts";
import { launchStandin, type LaunchedStandin } from "../../tests/support/standin-launcher.ts";
import { mp3DurationMs, SinkRecorder, type SoundMeasure } from "../../tests/support/sink-recorder.ts";
import { PulseSpeaker } from "../../tests/support/pulse-microphone.ts";
import { scaled } from "../../tests/support/timeout-scale.ts";
import { waitFor } from "../../tests/support/wait.ts";
import { serveHarness } from "./harness-server";
import { buildTtsHarness } from "./tts-harness/build";
import type { ReadAloudResult } from "./tts-harness/main";

// The stand-in's MP3: 48 kbit/s at a constant rate.
const mp3Kbps = 48;
const ANSWER = "A hash map stores values under keys. It finds each key in constant time on average. Collisions share a bucket.";
const ONE_SHOT = "Tell me about a project you are proud of, and what you would do differently today.";

test.describe.configure({ mode: "default" });

let work: string;
let standin: LaunchedStandin;
let harnessDir: string;
let harnessServer: Server;
let harnessUrl: string;
let browser: Browser;
let speaker: PulseSpeaker;

const control = (method: string, path: string, body?: unknown) => standin.control(method, path, body);

test.beforeAll(async () => {
  test.setTimeout(scaled(180_000));
  work = mkdtempSync(join(tmpdir(), "brindlow-read-aloud-e2e-"));
  standin = await launchStandin();
  harnessDir = await buildTtsHarness(standin.url);
  ({ server: harnessServer, url: harnessUrl } = await serveHarness(harnessDir, [standin.url, standin.url.replace(/^http/, "ws")]));
  // Chromium plays sound only without Playwright's default muting of headless browsers.
  speaker = await PulseSpeaker.create();
  browser = await chromium.launch({
    executablePath: chromiumPath,
    ignoreDefaultArgs: ["--mute-audio"],
    args: [...chromiumArgs, "--autoplay-policy=no-user-gesture-required"],
    env: speaker.env(),
  });
});

test.afterAll(async () => {
  await browser?.close();
  await speaker?.close();
  harnessServer?.close();
  await standin?.close();
  for (const dir of [work, harnessDir]) if (dir) rmSync(dir, { recursive: true, force: true });
});

test.beforeEach(async () => {
  await control("POST", "/reset");
  await control("POST", "/origins", { origins: [harnessUrl] });
});

async function openHarness(): Promise<Page> {
  const { token } = await control("POST", "/auth/session", { email: "read-aloud-e2e@example.com" });
  const page = await browser.newPage();
  await page.goto(`${harnessUrl}/?token=${encodeURIComponent(token)}`);
  await expect(page.locator("#status")).toHaveText("ready");
  return page;
}

/** Waits until the sink has played at least `minSpanMs` of sound and has been quiet for a second since. */
async function heard(recorder: SinkRecorder, minSpanMs: number): Promise<SoundMeasure> {
  let last: SoundMeasure | null = null;
  try {
    return await waitFor(
      "the sound on the speaker",
      () => {
        last = recorder.measure();
        return last.spanMs >= minSpanMs && last.quietSinceMs >= 1000 ? last : null;
      },
      { timeoutMs: 60_000 },
    );
  } catch (error) {
    throw new Error(`${(error as Error).message}; heard ${JSON.stringify(last)}, wanted a span of ${minSpanMs} ms`);
  }
}

test("a streamed answer read aloud plays through Chromium into the speaker while it arrives", async () => {
  await control("POST", "/replies", { path: "/copilot/question", stream: { question: "What is a hash map?", answer: ANSWER } });
  const page = await openHarness();
  const recorder = SinkRecorder.start(speaker.sink);
  try {
    await waitFor("the recorder", () => recorder.recordedBytes > 0);
    const result = await page.evaluate((q) => (window as unknown as { __readAloud: { streamed(q: string): Promise<ReadAloudResult> } }).__readAloud.streamed(q), "What is a hash map?");
    expect(result.text).toBe(ANSWER);
    expect(result.streamed).toBe(true);
    // The answer went out piece by piece and came back as audio of every sentence.
    const [task] = (await control("GET", "/tts/tasks")).tasks as { texts: string[]; audioFrames: number; audioBytes: number; state: string }[];
    expect(task!.texts.length).toBeGreaterThan(1);
    expect(task!.texts.join("")).toBe(ANSWER);
    expect(task!.audioBytes).toBe(result.audioBytes);
    const duration = mp3DurationMs(result.audioBytes, mp3Kbps);
    const sound = await heard(recorder, duration * 0.75);
    expect(sound.loudMs).toBeGreaterThan(duration * 0.4);
  } finally {
    recorder.stop();
    await page.close();
  }
});

test("a streamed answer the service refuses for quota after its first audio is spoken again in full by a new task", async () => {
  await control("POST", "/replies", { path: "/copilot/question", stream: { question: "What is a hash map?", answer: ANSWER } });
  // The refusal cuts the first sentence's audio off after one frame, when the whole answer has been sent.
  await control("POST", "/replies", { path: "/tts/stream", fault: { at: "audio", action: "quota", count: 1 } });
  const page = await openHarness();
  try {
    const result = await page.evaluate((q) => (window as unknown as { __readAloud: { streamed(q: string): Promise<ReadAloudResult> } }).__readAloud.streamed(q), "What is a hash map?");
    expect(result.text).toBe(ANSWER);
    const tasks = (await control("GET", "/tts/tasks")).tasks as { texts: string[]; audioBytes: number; state: string }[];
    expect(tasks.map((t) => t.state)).toEqual(["failed", "finished"]);
    // Nothing of the answer is lost: the new task gets all of it and speaks it.
    expect(tasks[1]!.texts.join("")).toBe(ANSWER);
    expect(tasks[1]!.audioBytes).toBeGreaterThan(tasks[0]!.audioBytes);
    expect(result.audioBytes).toBe(tasks[0]!.audioBytes + tasks[1]!.audioBytes);
  } finally {
    await page.close();
  }
});

test("a one-shot synthesis is heard in full", async () => {
  const page = await openHarness();
  const recorder = SinkRecorder.start(speaker.sink);
  try {
    await waitFor("the recorder", () => recorder.recordedBytes > 0);
    const result = await page.evaluate((text) => (window as unknown as { __readAloud: { oneShot(t: string): Promise<ReadAloudResult> } }).__readAloud.oneShot(text), ONE_SHOT);
    await expect(page.locator("#status")).toHaveText("played");
    const [task] = (await control("GET", "/tts/tasks")).tasks as { texts: string[]; audioBytes: number }[];
    expect(task!.texts).toEqual([ONE_SHOT]);
    expect(result.audioBytes).toBe(task!.audioBytes);
    // The whole synthesis was played: the sound lasts about as long as its audio.
    const duration = mp3DurationMs(result.audioBytes, mp3Kbps);
    const sound = await heard(recorder, duration * 0.8);
    expect(sound.spanMs).toBeLessThan(duration * 1.2 + 500);
  } finally {
    recorder.stop();
    await page.close();
  }
});
