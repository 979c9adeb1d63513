/**
 * Capture and recognition in Chromium, end to end: the test plays a WAV of
 * speech made by espeak-ng into the browser's microphone (a sink of the
 * sound server of its own, tests/support/pulse-microphone.ts), the capture worklet
 * turns it into 16 kHz PCM, the session manager streams it over the
 * stand-in's real /asr/stream, and pocketsphinx's sentences come back to the
 * page in order, with stable identifiers, also across a dropped connection.
 *
 * The page under test is the speech harness (e2e/speech-harness), built for
 * these tests only and served from a temporary folder; the stand-in runs as
 * its own process on a free port.
 */
import { execFile } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import type { Server } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { chromium, expect, test, type Browser, type Page } from "@playwright/test";
import { launchStandin, type LaunchedStandin } from "../../tests/support/standin-launcher.ts";
import { chromiumArgs, chromiumPath } from "../../tests/support/chromium.ts";
import { PulseMicrophone, soundServerMicrophoneArgs } from "../../tests/support/pulse-microphone.ts";
import { scaled } from "../../tests/support/timeout-scale.ts";
import { waitFor } from "../../tests/support/wait.ts";
import { serveHarness } from "./harness-server";
import { buildSpeechHarness } from "./speech-harness/build";
import type { HarnessLog } from "./speech-harness/main";

const run = promisify(execFile);

const FIRST = "What is a hash map?";
const SECOND = "How does garbage collection work?";

// In file order in one worker (they share the stand-in and the harness); a
// failure does not skip the tests after it.
test.describe.configure({ mode: "default" });

let work: string;
let standin: LaunchedStandin;
let standinUrl: string;
let harnessDir: string;
let harnessServer: Server;
let harnessUrl: string;
let wav: string;
let microphone: PulseMicrophone;

const control = (method: string, path: string, body?: unknown) => standin.control(method, path, body);

/** Two spoken questions with silence around them, as the microphone will play it. */
async function makeSpeechWav(dir: string): Promise<string> {
  const parts: string[] = [];
  for (const [i, text] of [FIRST, SECOND].entries()) {
    const spoken = join(dir, `q${i}.wav`);
    const padded = join(dir, `q${i}-padded.wav`);
    await run("espeak-ng", ["-v", "en-us", "-w", spoken, text]);
    // Silence before each question: the playback starts once the page
    // captures, and the gap lets a dropped connection come back in between.
    await run("sox", ["-R", spoken, "-r", "44100", "-c", "1", "-b", "16", padded, "pad", i === 0 ? "1" : "3.5", "0"]);
    parts.push(padded);
  }
  const out = join(dir, "questions.wav");
  await run("sox", ["-R", ...parts, out, "pad", "0", "3"]);
  return out;
}

/** Chromium that hears the test's microphone. */
async function launchWithMicrophone(): Promise<Browser> {
  return chromium.launch({
    executablePath: chromiumPath,
    args: [...chromiumArgs, ...soundServerMicrophoneArgs],
    env: microphone.env(),
  });
}

function harnessLog(page: Page): Promise<HarnessLog> {
  return page.evaluate(() => (window as unknown as { __speechHarness: HarnessLog }).__speechHarness);
}

async function finalsOf(page: Page): Promise<{ id: string; content: string }[]> {
  return (await harnessLog(page)).entries.filter((e): e is { kind: "final"; id: string; content: string } => e.kind === "final");
}

/**
 * A failed wait for speech, with what the stand-in heard on each socket of
 * `path` (all when absent) and what the page logged, so a failure on another
 * machine shows why.
 */
async function speechFailure(error: unknown, page: Page, path?: string): Promise<Error> {
  const sockets = await control("GET", `/sockets?frames=0${path ? `&path=${encodeURIComponent(path)}` : ""}`).catch((e: Error) => ({ sockets: e.message }));
  const seen = Array.isArray(sockets.sockets)
    ? sockets.sockets.map((s: { path: string; audioBytes: number; recognitions: unknown[] }) => ({ path: s.path, audioBytes: s.audioBytes, recognitions: s.recognitions }))
    : sockets.sockets;
  const log = await harnessLog(page).catch(() => null);
  const logged = log ? { entries: log.entries, chunks: log.chunkSizes.length } : "unreadable";
  return new Error(`${(error as Error).message}\n\nstand-in sockets: ${JSON.stringify(seen)}\npage log: ${JSON.stringify(logged)}`);
}

/** Waits for the two questions as finals, in order; a failure carries what was heard (speechFailure). */
async function expectBothQuestions(page: Page, timeout: number): Promise<void> {
  try {
    await expect.poll(async () => (await finalsOf(page)).map((f) => f.content), { timeout: scaled(timeout) }).toEqual([FIRST, SECOND]);
  } catch (error) {
    throw await speechFailure(error, page);
  }
}

/** Opens the harness, starts its capture and then plays the questions once, or over and over with `loop`. */
async function openHarness(browser: Browser, { loop = false } = {}): Promise<Page> {
  const { token } = await control("POST", "/auth/session", { email: "speech-e2e@example.com" });
  const page = await browser.newPage();
  const problems: string[] = [];
  page.on("pageerror", (error) => problems.push(error.message));
  await page.goto(`${harnessUrl}/?token=${encodeURIComponent(token)}&language=en-US`);
  await page.getByRole("button", { name: "Start" }).click();
  await expect(page.getByTestId("status")).toHaveText("capturing");
  expect(problems).toEqual([]);
  microphone.play(wav, { loop });
  return page;
}

test.beforeAll(async () => {
  test.setTimeout(scaled(180_000));
  work = mkdtempSync(join(tmpdir(), "brindlow-speech-e2e-"));
  wav = await makeSpeechWav(work);
  microphone = await PulseMicrophone.create();
  standin = await launchStandin();
  standinUrl = standin.url;
  harnessDir = await buildSpeechHarness(standinUrl);
  ({ server: harnessServer, url: harnessUrl } = await serveHarness(harnessDir, standinUrl.replace(/^http/, "ws")));
});

test.afterAll(async () => {
  harnessServer?.close();
  await microphone?.close();
  await standin?.close();
  for (const dir of [work, harnessDir]) if (dir) rmSync(dir, { recursive: true, force: true });
});

test.beforeEach(async () => {
  await control("POST", "/reset");
});

test("speech from the microphone comes back from /asr/stream as sentences in order", async () => {
  const browser = await launchWithMicrophone();
  try {
    const page = await openHarness(browser);
    await expectBothQuestions(page, 90_000);
    await expect(page.getByTestId("finals").getByRole("listitem")).toHaveText([FIRST, SECOND]);

    const log = await harnessLog(page);
    const finals = await finalsOf(page);
    // One task: one prefix, the stream's own numbering.
    expect(finals.map((f) => f.id)).toEqual([expect.stringMatching(/^[0-9a-f]{32}_0$/), expect.stringMatching(/^[0-9a-f]{32}_1$/)]);
    expect(new Set(finals.map((f) => f.id.split("_")[0])).size).toBe(1);
    // Each final came after partials of the same identifier.
    for (const final of finals) {
      const index = log.entries.findIndex((e) => e.kind === "final" && e.id === final.id);
      expect(log.entries.slice(0, index).some((e) => e.kind === "partial" && e.id === final.id)).toBe(true);
    }
    expect(log.entries.filter((e) => e.kind === "error")).toEqual([]);
    // The worklet's posts: 200 ms of 16 kHz s16le each.
    expect(log.chunkSizes.length).toBeGreaterThan(10);
    expect(new Set(log.chunkSizes)).toEqual(new Set([6400]));

    await page.getByRole("button", { name: "Finish" }).click();
    await expect(page.getByTestId("status")).toHaveText("finished");

    const [socket] = (await control("GET", "/sockets?path=/asr/stream")).sockets;
    expect(socket.query).toMatchObject({ client_region: "US", language_code: "en-US" });
    const incoming = socket.frames.filter((f: { dir: string }) => f.dir === "in");
    const runTask = incoming.find((f: { type: string; data?: { header?: { action?: string } } }) => f.data?.header?.action === "run-task");
    expect(runTask.data.payload.parameters).toMatchObject({
      format: "pcm",
      sample_rate: 16000,
      max_sentence_silence: 1000,
      direct_speech_protocol: 2,
      azure_region: expect.stringMatching(/^(japaneast|southeastasia|northeurope|westus2)$/),
    });
    const binary = incoming.filter((f: { type: string }) => f.type === "binary");
    expect(binary.every((f: { bytes: number }) => f.bytes === 6400)).toBe(true);
    expect(incoming.at(-1).data.header.action).toBe("finish-task");
    const outgoing = socket.frames.filter((f: { dir: string }) => f.dir === "out").map((f: { data: { header: { event: string } } }) => f.data.header.event);
    expect(outgoing.at(-1)).toBe("task-finished");
  } finally {
    microphone.stop();
    await browser.close();
  }
});

test("a dropped connection comes back after 1 s and the next question arrives with a new, unique identifier", async () => {
  // The stand-in cuts the first connection without a closing handshake right after the first final.
  await control("POST", "/replies", { path: "/asr/stream", fault: { at: "sentence", count: 1, action: "drop" } });
  // The questions are played over and over: speech sent on the connection
  // that was cut is gone with it (on a busy machine recognition lags, so that
  // can be the second question), and the next question spoken after the
  // reconnect is the one this test waits for.
  const browser = await launchWithMicrophone();
  try {
    const page = await openHarness(browser, { loop: true });
    const prefix = (id: string) => id.split("_")[0];
    const finals = await waitFor(
      "a final on the connection after the drop",
      async () => {
        const all = await finalsOf(page);
        return all.length >= 2 && prefix(all.at(-1)!.id) !== prefix(all[0]!.id) ? all : null;
      },
      { timeoutMs: 120_000 },
    ).catch(async (error: Error) => {
      throw await speechFailure(error, page, "/asr/stream");
    });
    for (const final of finals) expect([FIRST, SECOND]).toContain(final.content);
    // Every final has its own identifier, across both connections.
    expect(new Set(finals.map((f) => f.id)).size).toBe(finals.length);
    const log = await harnessLog(page);
    expect(log.entries.map((e) => e.kind)).toContain("stop");

    const sockets = (await control("GET", "/sockets?path=/asr/stream&frames=0")).sockets as { scripted?: string }[];
    expect(sockets.length).toBeGreaterThanOrEqual(2);
    expect(sockets[0]!.scripted).toBe("drop at sentence");
  } finally {
    microphone.stop();
    await browser.close();
  }
});

for (const provider of ["elevenlabs", "azure"] as const) {
  test(`the control stream hands the task to ${provider}: the sentences arrive through the provider session, in order`, async () => {
    test.setTimeout(scaled(150_000));
    await control("PUT", "/asr/config", { direct: { provider } });
    const browser = await launchWithMicrophone();
    try {
      const page = await openHarness(browser);
      await expectBothQuestions(page, 90_000);
      await expect(page.getByTestId("finals").getByRole("listitem")).toHaveText([FIRST, SECOND]);
      const finals = await finalsOf(page);
      // One task, numbered by the transport.
      expect(finals.map((f) => f.id)).toEqual([expect.stringMatching(/^[0-9a-f]{32}_0$/), expect.stringMatching(/^[0-9a-f]{32}_1$/)]);
      expect((await harnessLog(page)).entries.filter((e) => e.kind === "error")).toEqual([]);

      await page.getByRole("button", { name: "Finish" }).click();
      await expect(page.getByTestId("status")).toHaveText("finished");
      expect((await harnessLog(page)).entries.filter((e) => e.kind === "error")).toEqual([]);

      const [controlSocket] = (await control("GET", "/sockets?path=/asr/stream")).sockets;
      expect(controlSocket.scripted).toBe(`direct-speech ${provider}`);
      // The audio went to the provider, not over the control stream.
      expect(controlSocket.audioBytes).toBe(0);
      const path = provider === "elevenlabs" ? "/v1/speech-to-text/realtime" : "/speech/recognition/conversation/cognitiveservices/v1";
      const [providerSocket] = (await control("GET", `/sockets?path=${path}&frames=0`)).sockets;
      expect(providerSocket.audioBytes).toBeGreaterThan(32000 * 3);
      expect(providerSocket.recognitions.flatMap((r: { sentences: string[] }) => r.sentences)).toEqual([FIRST, SECOND]);
      if (provider === "elevenlabs") {
        expect(providerSocket.query).toMatchObject({ model_id: "scribe_v2_realtime", audio_format: "pcm_16000", language_code: "en", secondary_languages: "zh" });
      }
    } finally {
      microphone.stop();
      await browser.close();
    }
  });
}

test("an Azure session renews its token over the control stream before it expires and goes on to its finish", async () => {
  test.setTimeout(scaled(150_000));
  // The shortest lifetime the page takes: it asks for a new token 120 s before the end, at 60 s.
  await control("PUT", "/asr/config", { direct: { provider: "azure", expires_in: 180 } });
  const browser = await launchWithMicrophone();
  try {
    const { token } = await control("POST", "/auth/session", { email: "speech-e2e@example.com" });
    const page = await browser.newPage();
    // The page's clock runs on as usual; the test moves it on to the renewal instead of waiting a minute.
    await page.clock.install();
    await page.goto(`${harnessUrl}/?token=${encodeURIComponent(token)}&language=en-US`);
    await page.getByRole("button", { name: "Start" }).click();
    await expect(page.getByTestId("status")).toHaveText("capturing");
    microphone.play(wav);
    await expectBothQuestions(page, 90_000);

    await page.clock.fastForward(61_000);
    const controlFrames = async () => ((await control("GET", "/sockets?path=/asr/stream")).sockets[0]?.frames ?? []) as { dir: string; data?: { header?: { action?: string; event?: string }; direct?: { token?: string } } }[];
    await expect.poll(async () => (await controlFrames()).some((f) => f.dir === "out" && f.data?.header?.event === "speech-token-refreshed"), { timeout: scaled(15_000) }).toBe(true);
    const frames = await controlFrames();
    expect(frames.filter((f) => f.dir === "in" && f.data?.header?.action === "refresh-token")).toHaveLength(1);
    // Two tokens handed out for Azure: the first and its renewal, both still good.
    const tokens = (await control("GET", "/speech/tokens")).tokens as { provider: string; revoked: boolean }[];
    expect(tokens.filter((t) => t.provider === "azure" && !t.revoked)).toHaveLength(2);

    await page.getByRole("button", { name: "Finish" }).click();
    await expect(page.getByTestId("status")).toHaveText("finished");
    expect((await harnessLog(page)).entries.filter((e) => e.kind === "error")).toEqual([]);
    await expect(page.getByTestId("finals").getByRole("listitem")).toHaveText([FIRST, SECOND]);
  } finally {
    microphone.stop();
    await browser.close();
  }
});
