/**
 * A live interview session end to end in Chromium against the real stand-in
 * (its own process on a free port, allowing this test's page origin, with the
 * front end built for that address into a temporary folder):
 * the record is created from the start dialog, started from its ready screen,
 * espeak-ng speech is played into the browser's microphone (a sound-server
 * sink of its own, tests/support/pulse-microphone.ts), the recognised question
 * appears on the page and its card streams the stand-in's answer, rendered
 * as Markdown (one answer request with the question and the record id),
 * pause and resume, end; the stand-in's record then
 * reads finished, with one start and one finish request, and reopening it
 * shows its stored cards oldest first. Further tests: the narrow layout's
 * end confirmation, a written test started in the browser, the live meter
 * and device switch, a running interview hearing silence that draws nothing
 * but its clock (listening and paused), the tools menu, the reading anchor and the outline,
 * recognition that keeps failing (one notice, the status strip and its
 * reconnect), the service unreachable, an answer stream that breaks off, the
 * notices, tutorial video and text size at both widths, a narrow layout's
 * typed question and its phone-sync button.
 */
import { execFile } from "node:child_process";
import { join } from "node:path";
import { promisify } from "node:util";
import { chromium, expect, test, type Browser, type Page } from "@playwright/test";
import type { LaunchedStandin } from "../../tests/support/standin-launcher.ts";
import { startOwnApp, type OwnApp } from "./harness-build";
import { allowedChanges, countFrames, endWatch, expectIdle, finishShortAnimations, startWatch } from "./idle-watch";
import { chromiumArgs, chromiumPath, fakeMicrophoneArgs } from "../../tests/support/chromium.ts";
import { PulseMicrophone, soundServerMicrophoneArgs } from "../../tests/support/pulse-microphone.ts";
import { scaled, timeoutScale } from "../../tests/support/timeout-scale.ts";

const run = promisify(execFile);
const QUESTION = "What is a hash map?";
const tutorialVideo = "https://videos.example/video/BV1Tu7411c7e";
const tutorialPlayer = "https://player.videos.example/player.html";

// In file order in one worker (they share the stand-in and the build); a
// failure does not skip the tests after it.
test.describe.configure({ mode: "default" });

let work: string;
let wav: string;
let browser: Browser;
/** The question played into `listening`'s microphone once its capture runs (the main flow, the tools menu). */
let spokenWav: string;
let microphone: PulseMicrophone;
let listening: Browser;
let standin: LaunchedStandin;
let standinUrl: string;
let app: OwnApp | undefined;
let baseURL: string;


const control = <T>(method: string, path: string, body?: unknown) => standin.control<T>(method, path, body);

interface Recorded {
  method: string;
  path: string;
  body: unknown;
}
const requests = async (path: string, method: string) =>
  (await control<{ requests: Recorded[] }>("GET", `/requests?path=${encodeURIComponent(path)}&method=${method}`)).requests;

test.beforeAll(async () => {
  test.setTimeout(scaled(180_000));
  app = await startOwnApp("session", {
    // The tutorial video of a running interview, played in the video site's embedded player.
    VITE_TUTORIAL_VIDEO_URL: tutorialVideo,
    VITE_VIDEO_SITE_ORIGIN: "https://videos.example",
    VITE_VIDEO_PLAYER_URL: tutorialPlayer,
  });
  ({ work, standin, standinUrl, baseURL } = app);
  const spoken = join(work, "spoken.wav");
  wav = join(work, "question.wav");
  await run("espeak-ng", ["-v", "en-us", "-w", spoken, QUESTION]);
  // Silence before the speech covers the start request (speech heard before
  // the session has started is not recognised, and on a busy machine the
  // start takes longer); silence after ends the sentence.
  await run("sox", [spoken, "-r", "16000", "-c", "1", "-b", "16", wav, "pad", String(2 * timeoutScale()), "3"]);
  browser = await launchBrowser(`${wav}%noloop`);
  // Played when the capture runs: a little silence before the question, and after it to end the sentence.
  spokenWav = join(work, "question-spoken.wav");
  await run("sox", [spoken, "-r", "16000", "-c", "1", "-b", "16", spokenWav, "pad", "0.5", "3"]);
  microphone = await PulseMicrophone.create();
  listening = await chromium.launch({
    executablePath: chromiumPath,
    args: [...chromiumArgs, ...soundServerMicrophoneArgs, "--autoplay-policy=no-user-gesture-required"],
    env: microphone.env(),
  });
});

/** Chromium whose fake microphone plays `audio` (a file, "%noloop" to play it once). */
function launchBrowser(audio: string): Promise<Browser> {
  return chromium.launch({
    executablePath: chromiumPath,
    args: [...chromiumArgs, ...fakeMicrophoneArgs(audio), "--autoplay-policy=no-user-gesture-required"],
  });
}

test.afterAll(async () => {
  await browser?.close();
  await listening?.close();
  await microphone?.close();
  await app?.close();
});

interface StoredRecord {
  id: number;
  status: number;
  fast_response: boolean;
  company: string;
  job_desc: string;
  style_prompt: string;
  question_translation_language: string;
  answer_translation_language: string;
  details: { question: string; create_time: number }[];
}

async function storedRecords(): Promise<StoredRecord[]> {
  return (await control<{ records: StoredRecord[] }>("GET", "/copilot/records")).records;
}

test("create an interview from the dialog, run it with live recognition, pause, resume and end it", async () => {
  const session = await control<{ token: string }>("POST", "/auth/session", { email: "session@example.com" });
  const context = await listening.newContext({ baseURL, locale: "en-US", viewport: { width: 1280, height: 900 } });
  await context.addInitScript((token) => {
    if (!sessionStorage.getItem("seeded")) {
      sessionStorage.setItem("seeded", "1");
      localStorage.setItem("authing_token", token);
    }
  }, session.token);
  const page = await context.newPage();
  // The language select's flags: asset files of their own (two letters and the build's hash).
  const flagFile = /\/assets\/[a-z]{2}-[\w-]{8}\.svg$/;
  const flagRequests: string[] = [];
  page.on("request", (request) => void (flagFile.test(new URL(request.url()).pathname) && flagRequests.push(request.url())));
  try {
    await page.goto("/home");
    await expect(page.locator("aside[data-slot=sidebar]").first().getByRole("button", { name: "Interview", exact: true })).toBeVisible();
    expect(flagRequests).toEqual([]);
    await page.locator("aside[data-slot=sidebar]").first().getByRole("button", { name: "Interview", exact: true }).click();
    const dialog = page.getByRole("dialog");
    await expect(dialog.getByRole("heading", { name: "Start Interview" })).toBeVisible();
    const confirm = dialog.getByRole("button", { name: "Create interview" });
    await expect(confirm).toBeDisabled();
    const company = `Acme ${Date.now().toString(36)}`;
    await dialog.getByLabel("Company").fill(company);
    // A position outside the taxonomy is typed after "Add custom role".
    await dialog.getByLabel("Position").click();
    await page.getByRole("button", { name: "Add custom role" }).click();
    await dialog.getByPlaceholder("Enter position name").fill("Backend Engineer");
    await expect(dialog.getByLabel("Recognition language")).toHaveText("English");
    // Each of the eleven languages shows its country's flag, loaded under the page's policy;
    // the service's Portuguese is not offered.
    await dialog.getByLabel("Recognition language").click();
    const languageOptions = page.getByRole("option");
    await expect(languageOptions).toHaveCount(11);
    await expect(languageOptions.first()).toHaveText("English");
    await expect(languageOptions.last()).toHaveText("Cantonese");
    const flags = languageOptions.locator("img");
    await expect(flags).toHaveCount(11);
    await expect
      .poll(() => flags.evaluateAll((images) => images.map((i) => (i as HTMLImageElement).complete && (i as HTMLImageElement).naturalWidth > 0)))
      .toEqual(Array(11).fill(true));
    for (const src of await flags.evaluateAll((images) => images.map((i) => (i as HTMLImageElement).currentSrc))) expect(new URL(src).pathname).toMatch(flagFile);
    await expect(languageOptions.filter({ hasText: "Portuguese" })).toHaveCount(0);
    await page.keyboard.press("Escape");
    await expect(languageOptions).toHaveCount(0);
    await expect(dialog.getByLabel("Recognition language").locator("img")).toHaveCount(1);
    await dialog.getByRole("button", { name: "Advanced settings" }).click();
    await dialog.getByLabel("Job description").fill("   ");
    await dialog.getByLabel("Question translation").click();
    await page.getByRole("option", { name: "English", exact: true }).click();
    await expect(dialog.getByLabel("Question translation")).toHaveText("English");
    await expect(dialog.getByText("3/3 required fields")).toBeVisible();
    await confirm.click();

    await expect(page).toHaveURL(/\/interview\/\d+$/);
    const recordId = Number(/\/interview\/(\d+)$/.exec(page.url())![1]);
    const record = (await storedRecords()).find((r) => r.id === recordId)!;
    expect(record).toMatchObject({ company, status: 3, job_desc: "", style_prompt: "", question_translation_language: "en", answer_translation_language: "" });
    const created = (await requests("/copilot/create", "POST")).at(-1)!;
    expect(created.body).not.toHaveProperty("job_desc");
    // A translation language makes the form check the service's translation first.
    expect((await requests("/copilot/translation_capabilities", "GET")).length).toBeGreaterThanOrEqual(1);

    const live = page.locator("[data-slot=interview-session]");
    await expect(live).toHaveAttribute("data-status", "3");
    await expect(page.locator("[data-slot=pre-start-checklist] [data-item=desktop]")).toHaveAttribute("data-status", "attention");
    await page.getByRole("radio", { name: "Interview on another device" }).click();
    await page.getByRole("button", { name: "Start", exact: true }).click();

    await expect(live).toHaveAttribute("data-status", "1");
    await expect(live).toHaveAttribute("data-recording", "true");
    microphone.play(spokenWav);
    await expect(page.locator("[data-slot=record-status]")).toHaveText("In progress");
    await expect(page.locator("[data-slot=session-message]").first()).toContainText(/hash map/i, { timeout: scaled(30_000) });

    // The card closes after its merge window and streams the stand-in's answer into itself, rendered as Markdown.
    const card = page.locator("[data-slot=answer-card]").filter({ hasText: /hash map/i }).first();
    const answer = card.locator("[data-slot=answer-content]");
    await expect(answer).toHaveAttribute("data-answer-end", "true", { timeout: scaled(30_000) });
    await expect(answer.getByRole("heading", { level: 2 })).toContainText(/hash map/i);
    await expect(answer.locator("table")).toContainText("Trade-off");
    await expect(answer.locator("pre code")).toContainText("def answer(question: str)");
    await expect(answer.locator("li")).toHaveCount(3);
    await expect(answer.locator(".katex").first()).toBeVisible();
    await expect(answer).not.toContainText("| Aspect |");
    const asked = (await requests("/copilot/question", "POST")).filter((r) => (r.body as { record_id?: number } | null)?.record_id === recordId);
    expect(asked).toHaveLength(1);
    expect(asked[0]!.body).toMatchObject({ record_id: recordId, question_source: 2, copilot_mode: 1, enable_web_search: false, enable_calculator: false });
    expect((asked[0]!.body as { question: string }).question).toMatch(/hash map/i);
    expect((asked[0]!.body as { question: string }).question).toBe((await card.getByTestId("question-text").textContent())!.trim());
    expect(await page.evaluate(() => JSON.parse(localStorage.getItem("interviewAudioPreferences") ?? "{}"))).toMatchObject({ sourceMode: 2 });

    // The header's figures follow the session: the answered question counts before the record is fetched again.
    await expect(page.locator("[data-figure=questions]")).toContainText("1/1");
    await expect(page.locator("[data-figure=interviewer-questions]")).toContainText("1");

    await page.getByRole("button", { name: "Pause" }).click();
    await expect(live).toHaveAttribute("data-paused", "true");
    await expect(live).toHaveAttribute("data-status", "1");
    // One badge: the page's pause in place of "In progress". The title names the record's status, which a local pause leaves running.
    await expect(page.locator("[data-slot=record-status]")).toHaveText("Paused");
    await expect(page.locator("[data-slot=session-title]")).toHaveText("Interview in progress");
    await expect(page.locator("[data-slot=session-status-strip]")).toHaveAttribute("data-state", "paused");
    // A second press inside the 300 ms guard is ignored; press until the resume is taken.
    const resume = page.getByRole("button", { name: "Resume" });
    await expect(async () => {
      if (await resume.isVisible()) await resume.click();
      await expect(live).toHaveAttribute("data-paused", "false", { timeout: 500 });
    }).toPass({ timeout: scaled(10_000) });

    await page.getByRole("button", { name: "End", exact: true }).click();
    await expect(live).toHaveAttribute("data-status", "2");
    await expect(page.locator("[data-slot=record-status]")).toHaveText("Finished");
    expect((await storedRecords()).find((r) => r.id === recordId)!.status).toBe(2);
    const mine = (requests: { body: unknown }[]) => requests.filter((r) => (r.body as { record_id?: number } | null)?.record_id === recordId);
    expect(mine(await requests("/copilot/start", "POST"))).toHaveLength(1);
    expect(mine(await requests("/copilot/finish", "POST"))).toHaveLength(1);
    expect((await requests("/copilot/update_time", "GET")).length).toBeGreaterThanOrEqual(1);

    // The answered question is stored with the record; two more stored details, given out of order,
    // one asked before it and one after. Reopened, the finished record lists them oldest first.
    const stored = (await storedRecords()).find((r) => r.id === recordId)!;
    expect(stored.details.map((d) => d.question)).toEqual([expect.stringMatching(/hash map/i)]);
    const askedAt = stored.details[0]!.create_time;
    await control("POST", "/copilot/details", {
      record_id: recordId,
      details: [
        { question: "What came after?", answer: "A **later** answer.", create_time: askedAt + 100 },
        { question: "What came first?", answer: "An *earlier* answer.", create_time: askedAt - 100, think: "Stored thinking" },
      ],
    });
    await page.reload();
    await expect(live).toHaveAttribute("data-status", "2");
    const questions = page.locator("[data-slot=answer-card] [data-testid=question-text]");
    await expect(questions).toHaveCount(3);
    await expect(questions.nth(0)).toHaveText("What came first?");
    await expect(questions.nth(1)).toHaveText(/hash map/i);
    await expect(questions.nth(2)).toHaveText("What came after?");
    await expect(page.locator("[data-slot=answer-card]").nth(0).locator("[data-slot=answer-content] em")).toHaveText("earlier");
    await expect(page.locator("[data-slot=answer-card]").nth(1).locator("[data-slot=answer-content] table")).toContainText("Trade-off");
    expect(mine(await requests("/copilot/question", "POST"))).toHaveLength(1);
  } finally {
    microphone.stop();
    await context.close();
  }
});

/** A signed-in page in its own context, and a record created for that user through the service. */
async function signedIn(email: string, viewport: { width: number; height: number }, on: Browser = browser) {
  const session = await control<{ token: string }>("POST", "/auth/session", { email });
  const context = await on.newContext({ baseURL, locale: "en-US", viewport });
  await context.addInitScript((token) => {
    if (!sessionStorage.getItem("seeded")) {
      sessionStorage.setItem("seeded", "1");
      localStorage.setItem("authing_token", token);
    }
  }, session.token);
  const createRecord = async (body: Record<string, unknown>) => {
    const reply = await fetch(`${standinUrl}/copilot/create`, {
      method: "POST",
      headers: { "Content-Type": "application/json", "jwt-token": session.token },
      body: JSON.stringify({ company: "Globex", position: "Engineer", style_prompt: "", ...body }),
    });
    expect(reply.status).toBe(200);
    return ((await reply.json()) as { record_id: number }).record_id;
  };
  return { context, page: await context.newPage(), createRecord };
}

const recordRequests = async (path: string, recordId: number) =>
  (await requests(path, "POST")).filter((r) => (r.body as { record_id?: number } | null)?.record_id === recordId);

test("on a narrow window the end button asks for confirmation before the record is finished", async () => {
  const { context, page, createRecord } = await signedIn("narrow@example.com", { width: 390, height: 844 });
  try {
    const recordId = await createRecord({ language_name: "英文", interview_type: 1 });
    await page.goto(`/interview/${recordId}`);
    const live = page.locator("[data-slot=interview-session]");
    await expect(live).toHaveAttribute("data-status", "3");

    await page.getByRole("button", { name: "End", exact: true }).click();
    const dialog = page.getByRole("alertdialog");
    await expect(dialog.getByRole("heading", { name: "End this session?" })).toBeVisible();
    await dialog.getByRole("button", { name: "Cancel" }).click();
    await expect(dialog).toBeHidden();
    expect(await recordRequests("/copilot/finish", recordId)).toHaveLength(0);

    await page.getByRole("button", { name: "End", exact: true }).click();
    await dialog.getByRole("button", { name: "End session" }).click();
    await expect(live).toHaveAttribute("data-status", "2");
    await expect(dialog).toBeHidden();
    expect(await recordRequests("/copilot/finish", recordId)).toHaveLength(1);
    expect((await storedRecords()).find((r) => r.id === recordId)!.status).toBe(2);
  } finally {
    await context.close();
  }
});

test("a written test started in the browser asks for the desktop client and starts nothing", async () => {
  const { context, page, createRecord } = await signedIn("written@example.com", { width: 1280, height: 900 });
  try {
    const recordId = await createRecord({ interview_type: 2 });
    await page.goto(`/interview/${recordId}?source=written-test`);
    const live = page.locator("[data-slot=interview-session]");
    await expect(live).toHaveAttribute("data-status", "3");
    await page.getByRole("button", { name: "Start", exact: true }).click();
    const dialog = page.getByRole("dialog");
    await expect(dialog.getByRole("heading", { name: "Desktop client required" })).toBeVisible();
    await expect(dialog.getByRole("listitem")).toHaveText([
      "Screenshots of the question on your screen",
      "Questions over several screenshots",
      "Global keyboard shortcuts",
    ]);
    await dialog.getByRole("button", { name: "Later" }).click();
    await expect(dialog).toBeHidden();
    await expect(live).toHaveAttribute("data-status", "3");
    expect(await recordRequests("/copilot/start", recordId)).toHaveLength(0);
    expect((await storedRecords()).find((r) => r.id === recordId)!.status).toBe(3);
  } finally {
    await context.close();
  }
});

/** Creates an English interview, opens it and starts it on the browser's microphone; waits until it records. */
async function startWithMicrophone(page: Page, createRecord: (body: Record<string, unknown>) => Promise<number>) {
  const recordId = await createRecord({ language_name: "英文", interview_type: 1 });
  await page.goto(`/interview/${recordId}`);
  const live = page.locator("[data-slot=interview-session]");
  await page.getByRole("radio", { name: "Interview on another device" }).click();
  await page.getByRole("button", { name: "Start", exact: true }).click();
  await expect(live).toHaveAttribute("data-status", "1");
  await expect(live).toHaveAttribute("data-recording", "true");
  return { recordId, live };
}

test("while an interview runs, its meter moves with the speech and the microphone switches to another device", async () => {
  // A microphone that plays the question over and over: the meter must see
  // speech whenever the capture starts, however long the start takes.
  const looping = await launchBrowser(wav);
  const { context, page, createRecord } = await signedIn("switch@example.com", { width: 1280, height: 900 }, looping);
  try {
    const { recordId, live } = await startWithMicrophone(page, createRecord);

    const switcher = page.locator("[data-slot=live-audio-device-switcher]");
    const trigger = switcher.getByRole("button", { name: "Microphone" });
    // The question repeats every few seconds (two seconds of silence before it).
    await expect
      .poll(async () => Number(await trigger.locator("[role=meter]").getAttribute("aria-valuenow")), { timeout: scaled(30_000), intervals: [50] })
      .toBeGreaterThan(0);

    await trigger.click();
    const menu = page.getByRole("menu", { name: "Microphone" });
    const entries = menu.getByRole("menuitemradio");
    await expect(entries.first()).toHaveAttribute("aria-checked", "true");
    await expect(entries.first()).toHaveText(/^System default/);
    await expect(entries.nth(1)).toBeEnabled();
    const name = (await entries.nth(1).textContent())!.trim();
    await entries.nth(1).click();
    await expect(page.getByText("Audio device switched")).toBeVisible();
    await expect(menu).toBeHidden();
    await expect(trigger).toContainText(name);
    await expect(live).toHaveAttribute("data-recording", "true");
    const preferences = await page.evaluate(() => JSON.parse(localStorage.getItem("interviewAudioPreferences") ?? "{}") as Record<string, unknown>);
    expect(preferences).toMatchObject({ sourceMode: 2 });
    expect(typeof preferences.microphoneDeviceId).toBe("string");
    expect(preferences.microphoneDeviceId).not.toBe("default");

    await page.getByRole("button", { name: "End", exact: true }).click();
    await expect(live).toHaveAttribute("data-status", "2");
    expect(await recordRequests("/copilot/finish", recordId)).toHaveLength(1);
  } finally {
    await context.close();
    await looping.close();
  }
});

test("a running interview that hears silence schedules no frames and changes only its clock, while listening and while paused", async () => {
  // Two ticks of the header's seconds are the watch's span: it waits on the
  // page's own clock, not on a fixed time.
  const silence = join(work, "silence.wav");
  await run("sox", ["-n", "-r", "16000", "-c", "1", "-b", "16", silence, "trim", "0", "5"]);
  const quiet = await launchBrowser(silence);
  const { context, page, createRecord } = await signedIn("quiet@example.com", { width: 1280, height: 900 }, quiet);
  const clock = "[data-slot=session-elapsed]";
  const watchTicks = async (ticks: number) => {
    await finishShortAnimations(page);
    await startWatch(page, clock);
    await expect.poll(() => allowedChanges(page), { timeout: scaled(30_000) }).toBeGreaterThanOrEqual(ticks);
    return endWatch(page);
  };
  try {
    await countFrames(page);
    const { live } = await startWithMicrophone(page, createRecord);
    // The start's own changes come to rest first: the strip says it records
    // and the device switcher names the default microphone once its list is read.
    await expect(page.locator("[data-slot=session-status-strip]")).toHaveAttribute("data-state", "recording");
    await expect(page.locator("[data-slot=live-audio-device-switcher] button[data-source=microphone]")).toContainText("System default: ");
    expectIdle(await watchTicks(3));

    await page.getByRole("button", { name: "Pause" }).click();
    await expect(live).toHaveAttribute("data-paused", "true");
    await expect(page.locator("[data-slot=session-status-strip]")).toHaveAttribute("data-state", "paused");
    expectIdle(await watchTicks(3));

    await page.getByRole("button", { name: "End", exact: true }).click();
    await expect(live).toHaveAttribute("data-status", "2");
  } finally {
    await context.close();
    await quiet.close();
  }
});

test("a recognition service that keeps failing is told once, the status strip says nothing is recognised and reconnects it; the question is heard then", async () => {
  const looping = await launchBrowser(wav);
  const { context, page, createRecord } = await signedIn("recognition@example.com", { width: 1280, height: 900 }, looping);
  try {
    const recordId = await createRecord({ language_name: "英文", interview_type: 1 });
    const sockets = async () =>
      (await control<{ sockets: { query: Record<string, string> }[] }>("GET", "/sockets?path=/asr/stream&frames=0")).sockets.filter((s) => s.query.record_id === String(recordId)).length;
    // The first connection and each of its five reconnects fail at once.
    await control("POST", "/replies", { path: "/asr/stream", fault: { at: "run-task", action: "task-failed", error_message: "Recognition is unavailable" }, times: 6 });
    await page.goto(`/interview/${recordId}`);
    const live = page.locator("[data-slot=interview-session]");
    await page.getByRole("radio", { name: "Interview on another device" }).click();
    await page.getByRole("button", { name: "Start", exact: true }).click();
    await expect(live).toHaveAttribute("data-status", "1");

    const strip = page.locator("[data-slot=session-status-strip]");
    await expect(strip).toHaveAttribute("data-state", "recognition-lost");
    await expect(strip).toContainText("Recording, but speech recognition is interrupted.");
    await expect(page.locator("[data-sonner-toast]:not([data-removed=true])")).toHaveText(["Speech recognition connection failed: Recognition is unavailable"]);
    // Once the reconnects are used up the strip still says so: the capture runs, nothing is recognised.
    await expect.poll(sockets, { timeout: scaled(90_000) }).toBe(6);
    await expect(strip).toHaveAttribute("data-state", "recognition-lost");
    await expect(page.locator("[data-slot=session-message]")).toHaveCount(0);

    await strip.getByRole("button", { name: "Click here" }).click();
    await expect(strip).toHaveAttribute("data-state", "recording");
    await expect(strip).toContainText("Recording");
    await expect(page.locator("[data-slot=session-message]").first()).toContainText(/hash map/i, { timeout: scaled(30_000) });
    expect(await sockets()).toBe(7);

    await page.getByRole("button", { name: "End", exact: true }).click();
    await expect(live).toHaveAttribute("data-status", "2");
  } finally {
    await context.close();
    await looping.close();
  }
});

test("the tools menu: web search switched on travels with the next question, fast response goes through the service", async () => {
  const { context, page, createRecord } = await signedIn("tools@example.com", { width: 1280, height: 900 }, listening);
  try {
    const recordId = await createRecord({ language_name: "英文", interview_type: 1 });
    await page.goto(`/interview/${recordId}`);
    const live = page.locator("[data-slot=interview-session]");
    await expect(live).toHaveAttribute("data-status", "3");
    await expect(page.locator("[data-slot=session-title]")).toHaveText("Interview ready to start");
    await expect(page.locator("[data-slot=session-elapsed]")).toHaveText("Elapsed -");

    // Fast response: the capability check, then the setting, kept in the record's info.
    await page.getByRole("button", { name: /^AI tools/ }).click();
    const menu = page.getByRole("dialog", { name: "AI tools" });
    const fast = menu.getByRole("switch", { name: "Fast response" });
    await expect(fast).toHaveAttribute("aria-checked", "false");
    await fast.click();
    await expect(fast).toHaveAttribute("aria-checked", "true");
    expect(await recordRequests("/copilot/fast_response_settings", recordId)).toEqual([expect.objectContaining({ body: { record_id: recordId, fast_response: true } })]);
    expect((await requests("/copilot/fast_response_capabilities", "GET")).length).toBeGreaterThanOrEqual(1);
    expect((await storedRecords()).find((r) => r.id === recordId)).toMatchObject({ fast_response: true });
    // When the service no longer offers it, switching it off still works and switching it on again is refused with a notice.
    await control("PUT", "/copilot/fast_response_capabilities", { protocol_version: 2 });
    await fast.click();
    await expect(fast).toHaveAttribute("aria-checked", "false");
    await fast.click();
    await expect(page.getByText("Fast response is not available right now. Please try again later.")).toBeVisible();
    await expect(fast).toHaveAttribute("aria-checked", "false");
    expect(await recordRequests("/copilot/fast_response_settings", recordId)).toHaveLength(2);
    await control("PUT", "/copilot/fast_response_capabilities", { protocol_version: 3 });

    const webSearch = menu.getByRole("switch", { name: "Web search" });
    await webSearch.click();
    await expect(webSearch).toHaveAttribute("aria-checked", "true");
    await expect(menu.getByRole("switch", { name: "Image processing" })).toHaveAttribute("aria-disabled", "true");
    await expect(page.locator("[data-slot=ai-tools-count]")).toHaveText("1");
    await page.keyboard.press("Escape");
    await expect(menu).toBeHidden();

    await page.getByRole("radio", { name: "Interview on another device" }).click();
    await page.getByRole("button", { name: "Start", exact: true }).click();
    await expect(live).toHaveAttribute("data-status", "1");
    await expect(live).toHaveAttribute("data-recording", "true");
    microphone.play(spokenWav);
    await expect(page.locator("[data-slot=session-title]")).toHaveText("Interview in progress");
    await expect(page.locator("[data-slot=session-status-strip]")).toHaveAttribute("data-state", "recording");
    await expect(page.locator("[data-slot=session-status-strip]")).toContainText("Recording");
    await expect(page.locator("[data-slot=session-elapsed]")).toHaveText(/^Elapsed \d+ Second$/);
    const card = page.locator("[data-slot=answer-card]").filter({ hasText: /hash map/i }).first();
    await expect(card.locator("[data-slot=answer-content]")).toHaveAttribute("data-answer-end", "true", { timeout: scaled(30_000) });
    const asked = await recordRequests("/copilot/question", recordId);
    expect(asked).toHaveLength(1);
    expect(asked[0]!.body).toMatchObject({ record_id: recordId, enable_web_search: true, enable_calculator: false });

    await page.getByRole("button", { name: "End", exact: true }).click();
    await expect(live).toHaveAttribute("data-status", "2");
    await expect(page.locator("[data-slot=session-title]")).toHaveText("Interview finished");
    await expect(page.getByRole("button", { name: /^AI tools/ })).toHaveCount(0);
  } finally {
    microphone.stop();
    await context.close();
  }
});

test("a card inserted at the top while the reader looks at an older card leaves that card in place, and the reader can jump back", async () => {
  const { context, page, createRecord } = await signedIn("anchor@example.com", { width: 1280, height: 900 });
  try {
    const recordId = await createRecord({ language_name: "英文", interview_type: 1 });
    await control("POST", "/copilot/status", { record_id: recordId, status: 1 });
    const long = Array.from({ length: 12 }, (_, i) => `Paragraph ${i + 1} of a long stored answer.`).join("\n\n");
    await control("POST", "/copilot/details", {
      record_id: recordId,
      details: Array.from({ length: 6 }, (_, i) => ({ question: `Stored question ${i + 1}?`, answer: long, create_time: 1_700_000_000 + i * 60 })),
    });
    await page.goto(`/interview/${recordId}`);
    const live = page.locator("[data-slot=interview-session]");
    await expect(live).toHaveAttribute("data-status", "1");
    const list = page.locator("[data-slot=session-messages]");
    const cards = list.locator("[data-slot=session-message]");
    await expect(cards).toHaveCount(6);
    await expect(cards.first()).toContainText("Stored question 6?");

    // Read the fourth card: its top a little below the list's top.
    const reading = cards.filter({ hasText: "Stored question 3?" });
    await list.evaluate((el, target) => {
      const card = [...el.querySelectorAll("[data-slot=session-message]")].find((c) => c.textContent?.includes(target))!;
      el.scrollTop += card.getBoundingClientRect().top - el.getBoundingClientRect().top - 40;
    }, "Stored question 3?");
    // Measured from the list's own top: the header above the list may grow a
    // line as its figures change with the new answer, which moves the whole list.
    const topOf = () =>
      reading.evaluate((el) => el.getBoundingClientRect().top - el.closest("[data-slot=session-messages]")!.getBoundingClientRect().top);
    await expect.poll(async () => Math.round(await list.evaluate((el) => el.scrollTop)), { timeout: scaled(5000) }).toBeGreaterThan(100);
    // The list takes its reading anchor in the animation frame after a
    // scroll: let two frames pass so the anchor exists before a card arrives.
    await page.evaluate(() => new Promise<void>((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve()))));
    const before = await topOf();

    await page.getByPlaceholder("Type a question and press Enter").fill("What is a hash map?");
    await page.keyboard.press("Enter");
    await expect(cards).toHaveCount(7);
    const asked = list.locator("[data-slot=answer-card]").first();
    await expect(asked.locator("[data-slot=answer-content]")).toHaveAttribute("data-answer-end", "true", { timeout: scaled(30_000) });
    // Scroll positions snap to whole device pixels at each correction: a few pixels of drift, against a card's height without the anchor.
    await expect.poll(async () => Math.abs((await topOf()) - before), { timeout: scaled(5000) }).toBeLessThan(3);

    const back = page.locator("[data-slot=back-to-latest]");
    await expect(back).toHaveText("1 new · Back to latest");
    await back.click();
    await expect(back).toBeHidden();
    await expect.poll(() => list.evaluate((el) => el.scrollTop), { timeout: scaled(5000) }).toBe(0);
  } finally {
    await context.close();
  }
});

test("the outline lists the typed questions newest first, and an entry scrolls its card to the top of the list", async () => {
  const { context, page, createRecord } = await signedIn("outline@example.com", { width: 1280, height: 900 });
  try {
    const recordId = await createRecord({ language_name: "英文", interview_type: 1 });
    await control("POST", "/copilot/status", { record_id: recordId, status: 1 });
    await page.goto(`/interview/${recordId}`);
    const live = page.locator("[data-slot=interview-session]");
    await expect(live).toHaveAttribute("data-status", "1");
    const outline = page.locator("[data-slot=question-outline]");
    await expect(outline.getByRole("heading", { name: "Interview questions" })).toBeVisible();
    await expect(outline).toContainText("No questions yet");

    const list = page.locator("[data-slot=session-messages]");
    const cards = list.locator("[data-slot=session-message]");
    const questions = ["What is a hash map?", "How does a binary search tree stay balanced when keys arrive in sorted order?", "什么是死锁？如何避免死锁的发生，请结合实际的项目经验详细说明一下"];
    const input = page.getByPlaceholder("Type a question and press Enter");
    for (const [i, question] of questions.entries()) {
      await input.fill(question);
      await page.keyboard.press("Enter");
      await expect(cards).toHaveCount(i + 1);
      await expect(list.locator("[data-slot=answer-card]").first().locator("[data-slot=answer-content]")).toHaveAttribute("data-answer-end", "true", { timeout: scaled(30_000) });
    }

    const entries = outline.locator("[data-slot=question-outline-entry]");
    await expect(outline.locator("[data-slot=question-outline-count]")).toHaveText("3 questions in total");
    await expect(entries.locator("[data-slot=question-outline-text]")).toHaveText([
      "什么是死锁？如何避免死锁的发生，请结合实际的项目经验详细说明一...",
      "How does a binary search tree stay balanced w...",
      "What is a hash map?",
    ]);
    await expect(entries.first()).toHaveAccessibleName("Go to question 3");

    // Read the oldest card, then jump to the newest from the outline: its top comes to the list's top.
    await list.evaluate((el) => (el.scrollTop = el.scrollHeight));
    await expect.poll(() => list.evaluate((el) => el.scrollTop), { timeout: scaled(5000) }).toBeGreaterThan(100);
    await expect(entries.last()).toHaveAttribute("aria-current", "true");
    await entries.first().click();
    const offset = () => cards.first().evaluate((card) => card.getBoundingClientRect().top - card.parentElement!.getBoundingClientRect().top);
    await expect.poll(async () => Math.abs(await offset()), { timeout: scaled(5000) }).toBeLessThan(2);
    await expect(entries.first()).toHaveAttribute("aria-current", "true");
  } finally {
    await context.close();
  }
});

const wide = { width: 1280, height: 900 };
const narrow = { width: 390, height: 844 };

/** A signed-in page on a record that runs (set on the service, no capture needed), with stored cards when given. */
async function runningRecordPage(email: string, viewport: { width: number; height: number }, details: Record<string, unknown>[] = []) {
  const signed = await signedIn(email, viewport);
  const recordId = await signed.createRecord({ language_name: "英文", interview_type: 1 });
  await control("POST", "/copilot/status", { record_id: recordId, status: 1 });
  if (details.length) await control("POST", "/copilot/details", { record_id: recordId, details });
  return { ...signed, recordId };
}

/** Opens a running record's page and waits until it shows the record running. */
async function openRunning(page: Page, recordId: number) {
  await page.goto(`/interview/${recordId}`);
  await expect(page.locator("[data-slot=interview-session]")).toHaveAttribute("data-status", "1");
}

/** Asks a question through the page's text input. */
async function askTyped(page: Page, question: string) {
  await page.getByPlaceholder("Type a question and press Enter").fill(question);
  await page.keyboard.press("Enter");
}

test("with the service unreachable a typed question and the end button say so; the record keeps running and ends once the service answers again", async () => {
  const { context, page, recordId } = await runningRecordPage("unreachable@example.com", wide);
  try {
    await openRunning(page, recordId);
    const live = page.locator("[data-slot=interview-session]");
    // The page's requests to the service fail as they do when it is down.
    const down = `${standinUrl}/copilot/**`;
    await context.route(down, (route) => route.abort("connectionrefused"));
    const unreachable = "Unable to connect to the server. Please check your network connection and try again.";

    await askTyped(page, "What is a hash map?");
    await expect(page.locator("[data-slot=answer-card]").first().getByRole("alert")).toHaveText(unreachable);

    await page.getByRole("button", { name: "End", exact: true }).click();
    await expect(page.locator("[data-sonner-toast]:not([data-removed=true])")).toHaveText([unreachable]);
    await expect(live).toHaveAttribute("data-status", "1");
    await expect(page.getByRole("button", { name: "End", exact: true })).toBeEnabled();
    expect(await recordRequests("/copilot/finish", recordId)).toHaveLength(0);

    await context.unroute(down);
    await page.getByRole("button", { name: "End", exact: true }).click();
    await expect(live).toHaveAttribute("data-status", "2");
    expect(await recordRequests("/copilot/finish", recordId)).toHaveLength(1);
  } finally {
    await context.close();
  }
});

test("an answer whose connection breaks off keeps what it had streamed and says that it broke off", async () => {
  const { context, page, recordId } = await runningRecordPage("broken-stream@example.com", wide);
  try {
    await openRunning(page, recordId);
    // The connection breaks off once the page shows the first piece.
    await control("POST", "/replies", { path: "/copilot/question", stream: { events: [{ type: "answer", content: "A hash map stores keys", is_end: false }, { waitFor: "break" }, { cut: true }] } });
    await askTyped(page, "What is a hash map?");
    const card = page.locator("[data-slot=answer-card]").first();
    await expect(card.locator("[data-slot=answer-content]")).toContainText("A hash map stores keys");
    await control("POST", "/latches/release", { name: "break" });
    await expect(card.getByRole("alert")).toHaveText("The connection broke off before the answer was complete. Please ask again.");
    await expect(card.locator("[data-slot=answer-content]")).toContainText("A hash map stores keys");
  } finally {
    await context.close();
  }
});

test("an answer that falls silent after its first piece is given up after the silence setting, keeping what it had streamed", async () => {
  const { context, page, recordId } = await runningRecordPage("silent-stream@example.com", wide);
  try {
    // The silence setting, a minute by default, shortened to a few seconds.
    await context.addInitScript((ms) => localStorage.setItem("brindlow_stream_silence_ms", String(ms)), scaled(2500));
    await openRunning(page, recordId);
    // One piece and a keep-alive comment, then the connection stays open and says nothing.
    await control("POST", "/replies", {
      path: "/copilot/question",
      stream: { events: [{ type: "answer", content: "A hash map stores keys", is_end: false }, { comment: "ping" }, { waitFor: "never" }] },
    });
    await askTyped(page, "What is a hash map?");
    const card = page.locator("[data-slot=answer-card]").first();
    const content = card.locator("[data-slot=answer-content]");
    await expect(content).toContainText("A hash map stores keys");
    await expect(content).toHaveAttribute("data-answer-end", "false");
    await expect(card.getByRole("alert")).toHaveText("The connection broke off before the answer was complete. Please ask again.", { timeout: scaled(30_000) });
    await expect(content).toContainText("A hash map stores keys");
    await expect(content).toHaveAttribute("data-answer-end", "true");
  } finally {
    await context.close();
  }
});

for (const [name, viewport] of [["wide", wide], ["narrow", narrow]] as const) {
  test(`${name}: the browser's notice that screenshots need the desktop client`, async () => {
    const { context, page, recordId } = await runningRecordPage(`notice-${name}@example.com`, viewport);
    try {
      await page.goto(`/interview/${recordId}`);
      await expect(page.locator("[data-slot=interview-session]")).toHaveAttribute("data-status", "1");
      const notice = page.locator("[data-slot=screenshot-desktop-notice]");
      // A browser has no screenshot toolbar in either layout.
      await expect(page.locator("[data-slot=screenshot-toolbar]")).toHaveCount(0);
      if (viewport === narrow) {
        await expect(page.locator("[data-slot=session-messages]")).toBeVisible();
        await expect(notice).toHaveCount(0);
        return;
      }
      // Below the cards, closable for the rest of the page's life; its button leads to the download page.
      await expect(notice).toHaveText(/Questions from screenshots need the desktop client\./);
      const below = await page.evaluate(() => {
        const list = document.querySelector("[data-slot=session-messages]")!.getBoundingClientRect();
        return document.querySelector("[data-slot=screenshot-desktop-notice]")!.getBoundingClientRect().top >= list.bottom;
      });
      expect(below).toBe(true);
      await notice.getByRole("button", { name: "Close this notice" }).click();
      await expect(notice).toHaveCount(0);
      await page.reload();
      await notice.getByRole("button", { name: "Download the client" }).click();
      await expect(page).toHaveURL(/\/client-download$/);
    } finally {
      await context.close();
    }
  });

  test(`${name}: the tutorial video of a running interview without cards`, async () => {
    const { context, page, recordId } = await runningRecordPage(`tutorial-${name}@example.com`, viewport);
    // The video site's player, as this test's stand-in for it.
    await context.route(`${new URL(tutorialPlayer).origin}/**`, (route) => route.fulfill({ contentType: "text/html", body: "<p id=player>player</p>" }));
    try {
      await page.goto(`/interview/${recordId}`);
      await expect(page.locator("[data-slot=interview-session]")).toHaveAttribute("data-status", "1");
      const button = page.getByRole("button", { name: "Watch how it works" });
      if (viewport === narrow) {
        await expect(page.locator("[data-slot=session-messages]")).toBeVisible();
        await expect(button).toHaveCount(0);
        return;
      }
      await expect(page.getByText("A short video shows a live interview with the assistant.")).toBeVisible();
      await button.click();
      const panel = page.getByRole("dialog", { name: "Tutorial video" });
      const frame = panel.locator("iframe");
      const src = new URL((await frame.getAttribute("src"))!);
      expect(`${src.origin}${src.pathname}`).toBe(tutorialPlayer);
      expect(Object.fromEntries(src.searchParams)).toEqual({ bvid: "BV1Tu7411c7e", autoplay: "1", loop: "1", muted: "0" });
      expect(await frame.getAttribute("allow")).toBe("autoplay; fullscreen; picture-in-picture");
      await expect(page.frameLocator("[data-slot=tutorial-panel] iframe").locator("#player")).toHaveText("player");
      await expect(panel).toContainText("The video keeps playing until you close this panel.");

      // The first card takes the button away; the open panel stays until it is closed.
      await page.getByPlaceholder("Type a question and press Enter").fill("What is a hash map?");
      await page.keyboard.press("Enter");
      await expect(page.locator("[data-slot=session-message]")).toHaveCount(1);
      await expect(button).toHaveCount(0);
      await panel.getByRole("button", { name: "Close the tutorial" }).click();
      await expect(panel).toHaveCount(0);
    } finally {
      await context.close();
    }
  });

  test(`${name}: the answers' text size follows the stored size and its change event`, async () => {
    const { context, page, recordId } = await runningRecordPage(`font-${name}@example.com`, viewport, [
      { question: "What is a hash map?", answer: "A table of **buckets**.", create_time: 1_700_000_000 },
    ]);
    try {
      await page.addInitScript(() => localStorage.setItem("copilotContentFontSizePx", "16"));
      await page.goto(`/interview/${recordId}`);
      const answer = page.locator("[data-slot=answer-content] .markdown-content").first();
      const size = () => answer.evaluate((el) => getComputedStyle(el).fontSize);
      await expect.poll(size).toBe("16px");
      // A change elsewhere (the settings) tells the page with its size...
      await page.evaluate(() => window.dispatchEvent(new CustomEvent("copilot-content-font-size-changed", { detail: { fontSizePx: 19 } })));
      await expect.poll(size).toBe("19px");
      // ...or only that it changed: the page reads the stored size, kept within 12 to 20.
      await page.evaluate(() => {
        localStorage.setItem("copilotContentFontSizePx", "40");
        window.dispatchEvent(new CustomEvent("copilot-content-font-size-changed"));
      });
      await expect.poll(size).toBe("20px");
    } finally {
      await context.close();
    }
  });
}

test("narrow: a typed question's card stops saying Identifying once its answer has ended", async () => {
  // The narrow layout hears an interview through the microphone, where a typed question's role waits for a transcript.
  const { context, page, recordId } = await runningRecordPage("narrow-typed@example.com", narrow);
  try {
    await openRunning(page, recordId);
    // An answer that takes its time (longer on a slow machine), so the card is seen while it waits.
    await control("POST", "/replies", { path: "/copilot/question", stream: { pieces: ["A hash map ", "stores keys in buckets."], delayMs: scaled(5000) } });
    await askTyped(page, "What is a hash map?");
    const card = page.locator("[data-slot=answer-card]").first();
    await expect(card).toContainText("Identifying...");
    await expect(card.locator("[data-slot=answer-content]")).toHaveAttribute("data-answer-end", "true", { timeout: scaled(30_000) });
    await expect(card).not.toContainText("Identifying...");
    await expect(card).toHaveAttribute("data-role", "1");
    await expect(card).toContainText("Interviewer");
  } finally {
    await context.close();
  }
});

test("narrow: the phone-sync button opens the record's viewer in this window with a fresh short token", async () => {
  const { context, page, recordId } = await runningRecordPage("narrow-sync@example.com", narrow);
  // The viewer link is on the web app's origin, which in this build is the stand-in's; the pages come from this test's server.
  await context.route(`${standinUrl}/sync/**`, (route) => {
    const { pathname, search } = new URL(route.request().url());
    return route.fulfill({ status: 302, headers: { location: `${baseURL}${pathname}${search}` } });
  });
  try {
    await page.goto(`/interview/${recordId}`);
    await expect(page.locator("[data-slot=interview-session]")).toHaveAttribute("data-status", "1");
    const before = (await requests("/login/generate_short_token", "GET")).length;
    await page.getByRole("button", { name: "Phone sync" }).click();
    await expect(page).toHaveURL(new RegExp(`/sync/${recordId}\\?token=[0-9a-f]+$`));
    await expect(page.locator("[data-slot=viewer-status]")).toHaveAttribute("data-state", "connected");
    await expect(page.locator("[data-slot=viewer-record]")).toHaveText("Globex - Engineer");
    expect((await requests("/login/generate_short_token", "GET")).length).toBe(before + 1);
    // No dialog came first: this layout goes straight to the viewer.
    await expect(page.locator("[data-slot=sync-link-dialog]")).toHaveCount(0);
  } finally {
    await context.close();
  }
});
