/**
 * The mock interview end to end in Chromium against the real stand-in (its
 * own process on a free port, allowing this test's page origin, with the
 * front end built for that address into a temporary folder). The test plays
 * an answer spoken by espeak-ng into the browser's microphone (a sound-server
 * sink of its own, tests/support/pulse-microphone.ts); what the page plays
 * goes to a speaker sink of its own too, whose monitor this test records.
 *
 * - spoken: a position is chosen, the interviewer's welcome is read aloud
 *   (sound on the sink), the spoken answer is recognised and sent as the next
 *   turn, and the interviewer's follow-up streams in and is read aloud (sound
 *   on the sink again after a quiet spell);
 * - a reload in the middle resumes the interview from the stored session;
 * - signing out removes the stored session;
 * - ending the interview leads to the list, which shows the record, whose
 *   report page shows the conversation and the report.
 */
import { execFile } from "node:child_process";
import { join } from "node:path";
import { promisify } from "node:util";
import { chromium, expect, test, type Browser, type BrowserContext, type Page } from "@playwright/test";
import { SinkRecorder } from "../../tests/support/sink-recorder.ts";
import { chromiumArgs, chromiumPath } from "../../tests/support/chromium.ts";
import { PulseMicrophone, PulseSpeaker, soundServerMicrophoneArgs } from "../../tests/support/pulse-microphone.ts";
import type { LaunchedStandin } from "../../tests/support/standin-launcher.ts";
import { startOwnApp, type OwnApp } from "./harness-build";
import { scaled } from "../../tests/support/timeout-scale.ts";

const run = promisify(execFile);

const POSITION = "Backend Engineer";
const ANSWER = "I have five years of experience building web services.";
const FIRST_QUESTION = "Tell me about a project you are proud of.";
const activeSessionKey = "mock-interview-active-session";

// In file order in one worker (they share the stand-in, the build and the
// browser); each test signs in as a user of its own, and a failure does not
// skip the tests after it.
test.describe.configure({ mode: "default" });

let work: string;
let browser: Browser;
let microphone: PulseMicrophone;
let speakerSink: PulseSpeaker;
/** The spoken answer, played into the microphone once the recording sends audio. */
let answerWav: string;
let standin: LaunchedStandin;
let app: OwnApp | undefined;
let baseURL: string;


const control = <T = any>(method: string, path: string, body?: unknown) => standin.control<T>(method, path, body);

interface StoredMockRecord {
  id: number;
  user_id: number;
  position: string;
  status: number;
  turns: { message: string; duration: number }[];
  details: { type: number; content: string }[];
}

const mockRecords = async () => (await control<{ records: StoredMockRecord[] }>("GET", "/realtime_mock/records")).records;

/** The recognition streams the stand-in saw: their state, audio received, recognised segments and control frames. */
async function recognitionStreams() {
  const { sockets } = await control<{ sockets: { id: number; state: string; closeCode?: number; audioBytes: number; recognitions: unknown[]; frames: { dir: string; type: string; data?: unknown }[] }[] }>(
    "GET",
    "/sockets?path=/asr/stream",
  );
  return sockets.map(({ id, state, closeCode, audioBytes, recognitions, frames }) => ({
    id,
    state,
    closeCode,
    audioBytes,
    recognitions,
    control: frames.filter((f) => f.type === "text").map((f) => ({ dir: f.dir, data: f.data })),
  }));
}

/** The streams in a few lines: each one's audio, segments and the actions and events of its control frames. */
async function recognitionSummary(): Promise<string> {
  return (await recognitionStreams())
    .map(({ id, state, closeCode, audioBytes, recognitions, control }) => {
      const steps = control.map(({ dir, data }) => {
        const header = (data as { header?: { action?: string; event?: string; error_message?: string } } | undefined)?.header;
        return `${dir === "in" ? ">" : "<"} ${header?.action ?? header?.event ?? "?"}${header?.error_message ? ` (${header.error_message})` : ""}`;
      });
      return `stream ${id}: ${state}${closeCode === undefined ? "" : ` (${closeCode})`}, ${audioBytes} audio bytes\n  segments: ${JSON.stringify(recognitions)}\n  control: ${steps.join(", ")}`;
    })
    .join("\n");
}

/** Sound the sink played, in milliseconds of windows louder than the recorder's threshold. */
const heardMs = (speaker: SinkRecorder) => speaker.measure().loudMs;

test.beforeAll(async () => {
  test.setTimeout(scaled(240_000));
  app = await startOwnApp("mock-interview");
  ({ work, standin, baseURL } = app);
  // A little silence before the answer, and after it to end the sentence.
  const spoken = join(work, "spoken.wav");
  answerWav = join(work, "answer.wav");
  await run("espeak-ng", ["-v", "en-us", "-w", spoken, ANSWER]);
  await run("sox", ["-R", spoken, "-r", "44100", "-c", "1", "-b", "16", answerWav, "pad", "0.5", "3"]);
  microphone = await PulseMicrophone.create();
  speakerSink = await PulseSpeaker.create();
  browser = await chromium.launch({
    // Playwright mutes headless browsers by default; this test listens to the speaker.
    ignoreDefaultArgs: ["--mute-audio"],
    executablePath: chromiumPath,
    args: [...chromiumArgs, ...soundServerMicrophoneArgs, "--autoplay-policy=no-user-gesture-required"],
    env: microphone.env(speakerSink.env()),
  });
});

test.afterAll(async () => {
  await browser?.close();
  await microphone?.close();
  await speakerSink?.close();
  await app?.close();
});

test.beforeEach(async () => {
  await control("POST", "/reset");
  await control("PUT", "/asr/config", { sentences: [ANSWER] });
});

/** A signed-in browser context of a new user (the token seeded once, before the first page). */
async function signedIn(email: string): Promise<{ context: BrowserContext; page: Page; userId: number; token: string }> {
  const session = await control<{ token: string; user_id: number }>("POST", "/auth/session", { email });
  const context = await browser.newContext({ baseURL, locale: "en-US", viewport: { width: 1280, height: 900 } });
  await context.addInitScript((token) => {
    if (!sessionStorage.getItem("seeded")) {
      sessionStorage.setItem("seeded", "1");
      localStorage.setItem("authing_token", token);
    }
  }, session.token);
  const page = await context.newPage();
  return { context, page, userId: session.user_id, token: session.token };
}

const messages = (page: Page, role: "assistant" | "user") => page.locator(`[data-slot=mock-messages] [data-slot=mock-message][data-role=${role}]`);
const storedSession = (page: Page) => page.evaluate((key) => localStorage.getItem(key), activeSessionKey);

/** Opens the live page of POSITION and waits for the interviewer's welcome. */
async function openInterview(page: Page): Promise<number> {
  await page.goto(`/mock-interview/${encodeURIComponent(POSITION)}`);
  await expect(messages(page, "assistant").first()).toContainText(`Welcome to your mock interview for the ${POSITION} position`);
  const [record] = await mockRecords();
  return record!.id;
}

test("choose a position, hear the welcome, answer aloud and get the follow-up read aloud", async () => {
  test.setTimeout(scaled(180_000));
  // Pieces far enough apart that the reply is seen growing.
  await control("PUT", "/realtime_mock/settings", { pieceDelayMs: 120 });
  const { context, page } = await signedIn("mock-spoken@example.com");
  const pageLog: string[] = [];
  page.on("console", (message) => pageLog.push(`${message.type()}: ${message.text()}`));
  page.on("pageerror", (error) => pageLog.push(`error: ${error.message}`));
  // The steps of the page's microphone, in its console: when the answer does not
  // arrive, the report shows which step it waited on.
  await context.addInitScript(() => {
    const say = (text: string) => console.info(`[microphone] ${Math.round(performance.now())} ms: ${text}`);
    const devices = navigator.mediaDevices;
    if (devices?.getUserMedia) {
      const getUserMedia = devices.getUserMedia.bind(devices);
      devices.getUserMedia = (constraints) => {
        say("getUserMedia asked");
        return getUserMedia(constraints).then(
          (stream) => (say(`getUserMedia gave ${stream.getAudioTracks().length} audio track(s)`), stream),
          (error) => (say(`getUserMedia failed: ${error}`), Promise.reject(error)),
        );
      };
    }
    const Context = window.AudioContext;
    window.AudioContext = class extends Context {
      constructor(options?: AudioContextOptions) {
        super(options);
        say(`audio context at ${this.sampleRate} Hz: ${this.state}`);
        this.addEventListener("statechange", () => say(`audio context at ${this.sampleRate} Hz: ${this.state}`));
      }
    };
    const Socket = window.WebSocket;
    window.WebSocket = class extends Socket {
      constructor(url: string | URL, protocols?: string | string[]) {
        super(url, protocols);
        const path = new URL(String(url)).pathname;
        if (path !== "/asr/stream") return;
        say("recognition socket opening");
        this.addEventListener("open", () => say("recognition socket open"));
        this.addEventListener("close", (event) => say(`recognition socket closed (${event.code})`));
        this.addEventListener("message", (event) => {
          if (typeof event.data !== "string") return;
          const header = (JSON.parse(event.data) as { header?: { event?: string } }).header;
          if (header?.event && header.event !== "result-generated") say(`recognition event ${header.event}`);
        });
      }
    };
    const Node = window.AudioWorkletNode;
    window.AudioWorkletNode = class extends Node {
      constructor(context: BaseAudioContext, name: string, options?: AudioWorkletNodeOptions) {
        super(context, name, options);
        let posts = 0;
        say(`worklet node "${name}" made`);
        this.port.addEventListener("message", () => {
          posts += 1;
          if (posts === 1 || posts % 25 === 0) say(`worklet posts: ${posts}`);
        });
      }
    };
  });
  const speaker = SinkRecorder.start(speakerSink.sink);
  try {
    await page.goto("/mock-interview-start");
    await page.getByLabel("Search position name or category...").fill(POSITION);
    await page.locator("[data-slot=position-card]", { hasText: POSITION }).first().click();
    await expect(page.locator("[data-slot=selected-position]")).toHaveText(`Selected Position: ${POSITION}`);
    await page.getByRole("button", { name: "Start Mock Interview" }).click();
    await expect(page).toHaveURL(new RegExp(`/mock-interview/${encodeURIComponent(POSITION)}$`));

    // The welcome opens the conversation and is read aloud through the sink.
    await expect(messages(page, "assistant").first()).toContainText(`Welcome to your mock interview for the ${POSITION} position`);
    await expect(page.locator("[data-slot=mock-status]").first()).toHaveAttribute("data-tone", "live");
    await expect.poll(() => heardMs(speaker), { timeout: scaled(30_000), message: "the welcome is heard on the speaker" }).toBeGreaterThan(500);
    const tasks = (await control<{ tasks: { texts: string[] }[] }>("GET", "/tts/tasks")).tasks;
    expect(tasks.flatMap((task) => task.texts).join("")).toContain(`Welcome to your mock interview for the ${POSITION} position`);

    // Every text the next reply shows while it streams.
    await page.evaluate(() => {
      const seen: string[] = [];
      (window as unknown as { __replyTexts: string[] }).__replyTexts = seen;
      new MutationObserver(() => {
        const replies = document.querySelectorAll("[data-slot=mock-messages] [data-slot=mock-message][data-role=assistant]");
        const text = replies.length > 1 ? (replies[replies.length - 1]!.textContent ?? "") : "";
        if (text && seen.at(-1) !== text) seen.push(text);
      }).observe(document.body, { subtree: true, childList: true, characterData: true });
    });

    // The spoken answer: recognised, sent as the next turn.
    const record = page.locator("[data-slot=mock-record]");
    await expect(record).toBeEnabled();
    await record.click();
    await expect(page.locator("[data-slot=mock-hint]")).toHaveText("Recording, click to stop");
    try {
      // The answer is spoken once the microphone's sound reaches the recognition stream.
      await expect.poll(async () => (await recognitionStreams()).some((s) => s.audioBytes > 0), { timeout: scaled(30_000) }).toBe(true);
      microphone.play(answerWav);
      await expect(messages(page, "user")).toHaveCount(1, { timeout: scaled(90_000) });
    } catch (failure) {
      // What the recognition streams heard (audio bytes, the segments and what they matched), as plain
      // text so that the run's own output shows it.
      await test.info().attach("recognition streams", { body: await recognitionSummary(), contentType: "text/plain" });
      await test.info().attach("page console", { body: pageLog.join("\n"), contentType: "text/plain" });
      throw failure;
    }
    await expect(messages(page, "user").first()).toContainText(ANSWER);
    // The speaker is quiet before the interviewer answers (the welcome ended or was interrupted).
    await expect.poll(() => speaker.measure().quietSinceMs, { timeout: scaled(30_000), message: "the speaker falls quiet" }).toBeGreaterThan(300);
    const heardBeforeReply = heardMs(speaker);
    const [stored] = await mockRecords();
    expect(stored!.position).toBe(POSITION);
    expect(stored!.turns).toHaveLength(1);
    expect(stored!.turns[0]!.message).toBe(ANSWER);
    expect(stored!.turns[0]!.duration).toBeGreaterThanOrEqual(1);

    // The follow-up quotes the answer and asks the next question, streamed in.
    const followUp = `Thank you. You said: "${ANSWER}". ${FIRST_QUESTION}`;
    await expect(messages(page, "assistant").nth(1)).toContainText(FIRST_QUESTION, { timeout: scaled(30_000) });
    const seen = await page.evaluate(() => (window as unknown as { __replyTexts: string[] }).__replyTexts);
    expect(seen.some((text) => text.length > 0 && !text.includes(FIRST_QUESTION))).toBe(true);
    expect(seen.at(-1)).toContain(followUp);

    // The follow-up is read aloud too: asked of the synthesis service and heard on the speaker.
    await expect
      .poll(async () => (await control<{ tasks: { texts: string[] }[] }>("GET", "/tts/tasks")).tasks.map((t) => t.texts.join("")), { timeout: scaled(30_000) })
      .toContainEqual(expect.stringContaining(FIRST_QUESTION));
    await expect.poll(() => heardMs(speaker) - heardBeforeReply, { timeout: scaled(30_000), message: "the follow-up is heard on the speaker" }).toBeGreaterThan(500);
    await page.locator("[data-slot=mock-stop]").click();
    await expect(page.locator("[data-slot=mock-record]")).toBeVisible();

    // The recognition stream was the mock interview's own.
    const sockets = (await control<{ sockets: { query: Record<string, string> }[] }>("GET", "/sockets?path=/asr/stream&frames=0")).sockets;
    expect(sockets[0]!.query).toMatchObject({ speech_scene: "mock", position: POSITION, language_code: "en-US" });
  } finally {
    microphone.stop();
    speaker.stop();
    await context.close();
  }
});

test("a reload in the middle of the interview resumes it from the stored session", async () => {
  const { context, page, userId } = await signedIn("mock-reload@example.com");
  try {
    const recordId = await openInterview(page);
    const stored = JSON.parse((await storedSession(page))!);
    expect(stored).toMatchObject({ userId, position: POSITION, session: { sessionId: recordId, position: POSITION } });
    expect(stored.messages).toHaveLength(1);

    await page.reload();
    await expect(page.locator("[data-slot=mock-restored]")).toHaveText("Resumed your in-progress mock interview");
    await expect(page.locator("[data-slot=live-mock-interview]")).toHaveAttribute("data-session", String(recordId));
    await expect(messages(page, "assistant")).toHaveCount(1);
    await expect(page.locator("[data-slot=mock-status]").first()).toHaveAttribute("data-tone", "live");
    // No second session was asked for.
    expect(await mockRecords()).toHaveLength(1);
    const created = (await control<{ requests: unknown[] }>("GET", "/requests?path=/realtime_mock/sessions&method=POST")).requests;
    expect(created).toHaveLength(1);
  } finally {
    await context.close();
  }
});

test("signing out removes the stored session", async () => {
  const { context, page } = await signedIn("mock-sign-out@example.com");
  try {
    await openInterview(page);
    expect(await storedSession(page)).not.toBeNull();
    await page.goto("/home");
    const sidebar = page.locator("aside[data-slot=sidebar]").first();
    await sidebar.getByRole("button", { name: "Sign Out" }).click();
    await page.getByRole("alertdialog").getByRole("button", { name: "Confirm" }).click();
    await expect(sidebar.getByText("Sign in to use all features.")).toBeVisible();
    expect(await storedSession(page)).toBeNull();
  } finally {
    await context.close();
  }
});

test("ending the interview leads to the list, which shows the record and opens its report", async () => {
  await control("PUT", "/realtime_mock/settings", { reportDelayMs: 0 });
  const { context, page } = await signedIn("mock-end@example.com");
  try {
    const recordId = await openInterview(page);
    await page.locator("[data-slot=end-mock-interview]:visible").click();
    const confirm = page.getByRole("alertdialog", { name: "End interview?" });
    await confirm.getByRole("button", { name: "End interview" }).click();
    await expect(page).toHaveURL(/\/mock-interview$/);
    expect(await storedSession(page)).toBeNull();
    const finished = (await control<{ requests: { body: unknown }[] }>("GET", "/requests?path=/realtime_mock/finish&method=POST")).requests;
    expect(finished.map((r) => r.body)).toEqual([{ record_id: recordId }]);

    const row = page.locator(`[data-slot=mock-record-row][data-record="${recordId}"]`);
    await expect(row).toContainText(POSITION);
    await expect(page.locator("[data-slot=mock-record-total]")).toHaveText("Total 1 records");
    // The list was read while the report was being made or once it was done.
    await expect(row.locator("[data-slot=mock-record-status]")).toHaveText(/Generating Report|Finished/);
    await row.click();
    await expect(page).toHaveURL(new RegExp(`/mock-interview-record/${recordId}$`));
    const report = page.locator("[data-slot=mock-report]");
    await expect(report.getByRole("heading", { level: 1 })).toHaveText(POSITION);
    await expect(report.locator("[data-slot=mock-report-questions]")).toContainText("1");
    await expect(report.locator("[data-slot=mock-report-answers]")).toContainText("0");
    await expect(report.locator("[data-slot=mock-report-has-report]")).toContainText("✓");
    await expect(report.locator("[data-slot=mock-report-block]")).toContainText(`Mock interview report: ${POSITION}`);
    await expect(report.locator("[data-slot=mock-report-entry][data-type='1']")).toContainText("Welcome to your mock interview");
  } finally {
    await context.close();
  }
});
