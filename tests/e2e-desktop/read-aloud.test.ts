// Read aloud in the real program, where the user hears it: with read aloud
// switched on in the tools menu of a written test, a screenshot's streamed
// answer goes piece by piece to the stand-in's speech-synthesis stream, whose
// MP3 plays through WebKitGTK into the PulseAudio "speaker" while it arrives;
// the test measures the sound on the speaker's monitor. In an interview that
// hears the computer's sound, the recogniser hears that reading too: it makes
// no question card, while the interviewer's question meanwhile still does.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { launchStandin, type LaunchedStandin } from "../support/standin-launcher.ts";
import { mp3DurationMs, SinkRecorder, type SoundMeasure } from "../support/sink-recorder.ts";
import { cards, keepFailureScreenshot, openReadyRecord, screenshot, signedInRecord, standinControl, startWrittenTestSession } from "./session-setup.ts";
import { startDesktop, waitFor, type DesktopSession } from "./webdriver.ts";
import { pressKeys } from "./x11.ts";

const run = promisify(execFile);

// The stand-in's MP3: 48 kbit/s at a constant rate.
const mp3Kbps = 48;
const ANSWER = "The screenshot shows a sign-in form. Enter your e-mail address, then press continue to receive a code.";

let standin: LaunchedStandin;
let work: string;
before(async () => {
  standin = await launchStandin({ port: 8002, turnstile: false });
  work = mkdtempSync(join(tmpdir(), "read-aloud-"));
});
after(async () => {
  await standin?.close();
  rmSync(work, { recursive: true, force: true });
});

const control = <T>(method: string, path: string, body?: unknown) => standinControl<T>(standin.url, method, path, body);

interface TtsTask {
  texts: string[];
  audioBytes: number;
  state: string;
}

async function switchReadAloudOn(desktop: DesktopSession): Promise<void> {
  const row = "//*[@data-slot='ai-tool-row'][@data-tool='readAloud']";
  await desktop.click(await desktop.find("//button[@data-slot='ai-tools-trigger']"));
  await desktop.click(await waitFor("the read-aloud row", () => desktop.find(row).catch(() => null)));
  await waitFor("read aloud on", () => desktop.execute<boolean>(`return document.evaluate("${row}", document, null, 9, null).singleNodeValue?.getAttribute('aria-checked') === 'true';`));
  // Closing the menu again.
  await desktop.click(await desktop.find("//button[@data-slot='ai-tools-trigger']"));
  await waitFor("the menu closed", () => desktop.execute<boolean>("return !document.querySelector('[data-slot=ai-tools-menu]');"));
}

test("an image answer read aloud plays through the web view into the speaker while it streams", async () => {
  const { desktop } = await startWrittenTestSession(standin.url, "read-aloud@example.com");
  const recorder = SinkRecorder.start();
  try {
    await switchReadAloudOn(desktop);
    await control("POST", "/replies", { path: "/copilot/vision", stream: { answer: ANSWER } });
    await waitFor("the recorder", () => recorder.recordedBytes > 0);

    await screenshot(desktop);
    await waitFor(
      "the answered image card",
      async () => {
        const [card] = await cards(desktop);
        return card?.ended && card.text.includes("sign-in form");
      },
      60000,
    );
    // Every piece of the answer reached the synthesis stream, whose task ended with audio.
    const task = await waitFor(
      "the finished synthesis task",
      async () => (await control<{ tasks: TtsTask[] }>("GET", "/tts/tasks")).tasks.find((t) => t.state === "finished" && t.audioBytes > 0),
      60000,
    );
    assert.equal(task.texts.join(""), ANSWER);
    assert.ok(task.texts.length > 1, "the answer was read while it streamed, piece by piece");

    const duration = mp3DurationMs(task.audioBytes, mp3Kbps);
    let last: SoundMeasure | null = null;
    const sound = await waitFor(
      "the answer heard on test_speaker",
      () => {
        last = recorder.measure();
        return last.spanMs >= duration * 0.75 && last.quietSinceMs >= 1000 ? last : null;
      },
      60000,
    ).catch((error: Error) => {
      throw new Error(`${error.message}; heard ${JSON.stringify(last)} of ${Math.round(duration)} ms of audio`);
    });
    assert.ok(sound.loudMs > duration * 0.4, `heard ${JSON.stringify(sound)} of ${Math.round(duration)} ms of audio`);
  } catch (error) {
    await keepFailureScreenshot(desktop, "read-aloud-failure");
    throw error;
  } finally {
    recorder.stop();
    await desktop.close();
  }
});

interface RecordedSocket {
  query: Record<string, string>;
  recognitions: { sentences: string[] }[];
}

test("in an interview that hears the computer's sound, the program's own reading makes no question card; a question asked meanwhile does", async () => {
  const READ = "The code sorts the list and returns the largest value.";
  const QUESTION = "What is a hash map?";
  // The recogniser knows both sentences, so it turns the program's reading
  // into a sentence of the main channel as it would any voice.
  await control("PUT", "/asr/config", { sentences: [READ, QUESTION] });
  const { token, recordId } = await signedInRecord(standin.url, "read-aloud-echo@example.com", {
    company: "Acme",
    position: "Backend Engineer",
    interview_type: 1,
    language_name: "英文",
  });
  const questionWav = join(work, "question.wav");
  await run("espeak-ng", ["-v", "en-us", "-w", join(work, "spoken.wav"), QUESTION]);
  await run("sox", [join(work, "spoken.wav"), questionWav, "pad", "1", "2"]);

  const desktop = await startDesktop();
  try {
    await openReadyRecord(desktop, token, recordId);
    await desktop.click(await waitFor("the system-audio mode", () => desktop.find("//*[@role='radio'][normalize-space()='Online interview on this computer']")));
    await desktop.click(await desktop.find("//button[normalize-space()='Start']"));
    await waitFor("the interview in progress with the screenshot listener in place", () =>
      desktop.execute<boolean>(
        "const bar = document.querySelector('[data-slot=screenshot-toolbar]');" +
          "return document.querySelector('[data-slot=interview-session]').dataset.status === '1' && !!bar && bar.dataset.listenerReady === 'true';",
      ),
    30000);
    // The interview's combinations are registered with the system once the
    // guide shows them active (read aloud's among them, though the guide of
    // an interview does not list it).
    await waitFor("the interview's combinations registered", () =>
      desktop.execute<boolean>("return document.querySelector('[data-slot=shortcut-guide-row][data-action=deepThinkToggle] [data-slot=shortcut-guide-badge]')?.dataset.tone === 'active';"),
    );
    pressKeys("alt+8");
    await waitFor("read aloud on", () =>
      desktop.execute<boolean>("return Array.from(document.querySelectorAll('[data-sonner-toast]')).some((t) => t.textContent.includes('Read aloud on'));"),
    );

    // An image answer is read aloud through the speaker the interview hears.
    await control("POST", "/replies", { path: "/copilot/vision", stream: { answer: READ } });
    await screenshot(desktop);
    const task = await waitFor(
      "the finished synthesis task",
      async () => (await control<{ tasks: TtsTask[] }>("GET", "/tts/tasks")).tasks.find((t) => t.state === "finished" && t.audioBytes > 0 && t.texts.join("") === READ),
      60000,
    );
    assert.ok(task);
    // The main channel heard the reading, and the page got it as a sentence.
    const heard = async (sentence: string) =>
      (await control<{ sockets: RecordedSocket[] }>("GET", "/sockets?path=/asr/stream&frames=0")).sockets.some(
        (socket) => socket.query.record_id === String(recordId) && socket.recognitions.some((r) => r.sentences.includes(sentence)),
      );
    await waitFor("the reading recognised on the main channel", () => heard(READ), 60000);

    // The interviewer asks meanwhile: that question gets its card (played
    // again only after a whole wait showed none).
    const questionCards = async (pattern: RegExp) => (await cards(desktop)).filter((card) => card.src === null && pattern.test(card.text));
    let asked = false;
    for (let play = 0; play < 3 && !asked; play++) {
      await run("paplay", ["-d", "test_speaker", questionWav]);
      asked = await waitFor("the question's card", async () => (await questionCards(/hash map/i)).length > 0, 30000).then(() => true, () => false);
    }
    assert.ok(asked, "the interviewer's question never made a card");

    // The reading's sentence came before the question on the same channel:
    // the page has had it, and it made no card and no question to answer.
    assert.deepEqual(await questionCards(/largest value/i), []);
    const questions = (
      await control<{ requests: { body: { question?: string; record_id?: number } }[] }>("GET", `/requests?path=${encodeURIComponent("/copilot/question")}&method=POST`)
    ).requests.filter((r) => r.body.record_id === recordId);
    assert.ok(questions.length >= 1);
    for (const request of questions) assert.match(request.body.question ?? "", /hash map/i);
  } catch (error) {
    await keepFailureScreenshot(desktop, "read-aloud-echo-failure");
    throw error;
  } finally {
    await desktop.close();
  }
});
