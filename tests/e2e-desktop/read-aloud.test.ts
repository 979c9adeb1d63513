// Read aloud in the real program, where the user hears it: with read aloud
// switched on in the tools menu of a written test, a screenshot's streamed
// answer goes piece by piece to the stand-in's speech-synthesis stream, whose
// MP3 plays through WebKitGTK into the PulseAudio "speaker" while it arrives;
// the test measures the sound on the speaker's monitor.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { launchStandin, type LaunchedStandin } from "../support/standin-launcher.ts";
import { mp3DurationMs, SinkRecorder, type SoundMeasure } from "../support/sink-recorder.ts";
import { cards, keepFailureScreenshot, screenshot, standinControl, startWrittenTestSession } from "./session-setup.ts";
import { waitFor, type DesktopSession } from "./webdriver.ts";

// The stand-in's MP3: 48 kbit/s at a constant rate.
const mp3Kbps = 48;
const ANSWER = "The screenshot shows a sign-in form. Enter your e-mail address, then press continue to receive a code.";

let standin: LaunchedStandin;
before(async () => {
  standin = await launchStandin({ port: 8002, turnstile: false });
});
after(async () => {
  await standin?.close();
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
