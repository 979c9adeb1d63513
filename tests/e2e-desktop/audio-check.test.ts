// The audio check before an interview, in the real program: the system test
// plays the test tone through the web view into the PulseAudio "speaker",
// the host captures it back from the speaker's monitor as system audio and
// the check passes; with the speaker muted the tone never comes back and the
// check fails with its message. The microphone test passes on speech played
// into the microphone feed.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { launchStandin, type LaunchedStandin } from "../support/standin-launcher.ts";
import { scaled } from "../support/timeout-scale.ts";
import { openReadyRecord, signedInRecord } from "./session-setup.ts";
import { startDesktop, waitFor, type DesktopSession } from "./webdriver.ts";

const run = promisify(execFile);
const SPEAKER = "test_speaker";
const TONE_NOT_HEARD = "The test audio played but no sound came back. Check the output device and its volume, then try again.";

let standin: LaunchedStandin;
let work: string;
let speech: string;
before(async () => {
  standin = await launchStandin({ port: 8002, turnstile: false });
  work = mkdtempSync(join(tmpdir(), "audio-check-"));
  speech = join(work, "speech.wav");
  await run("espeak-ng", ["-v", "en-us", "-w", join(work, "spoken.wav"), "Testing the microphone, one two three."]);
  await run("sox", [join(work, "spoken.wav"), speech, "pad", "0.5", "0.5"]);
});
after(async () => {
  await run("pactl", ["set-sink-mute", SPEAKER, "0"]);
  await standin.close();
  rmSync(work, { recursive: true, force: true });
});

interface RowState {
  status: string;
  running: string;
  message: string;
}

const rowState = (desktop: DesktopSession, source: "system" | "microphone") =>
  desktop.execute<RowState | null>(
    "const row = document.querySelector(`[data-slot=audio-check-row][data-source=${arguments[0]}]`);" +
      "if (!row) return null;" +
      "const message = row.querySelector('[data-slot=audio-check-message]');" +
      "return { status: row.dataset.status, running: row.dataset.running, message: message ? message.textContent : '' };",
    source,
  );

const startTest = async (desktop: DesktopSession, source: "system" | "microphone") =>
  desktop.click(await desktop.find(`//*[@data-slot='audio-check-row'][@data-source='${source}']//button[normalize-space()='Start assessment']`));

test("the system check hears its own tone and fails honestly with the speaker muted; the microphone check hears speech", async () => {
  const { token, recordId } = await signedInRecord(standin.url, "audio-check@example.com", {
    company: "Acme",
    position: "Backend Engineer",
    interview_type: 1,
    language_name: "英文",
  });
  await run("pactl", ["set-sink-mute", SPEAKER, "0"]);

  const desktop = await startDesktop();
  try {
    await openReadyRecord(desktop, token, recordId);
    await desktop.click(await waitFor("the system-audio mode", () => desktop.find("//*[@role='radio'][normalize-space()='Online interview on this computer']")));
    await desktop.click(await desktop.find("//button[normalize-space()='Audio Check']"));
    await waitFor("the audio check's rows", async () => (await rowState(desktop, "system")) && (await rowState(desktop, "microphone")));

    // The tone leaves through the speaker and comes back through its monitor.
    await startTest(desktop, "system");
    let last: unknown;
    const passed = await waitFor("the system check to pass and stop with the tone", async () => {
      const state = await rowState(desktop, "system");
      last = state;
      return state && state.status === "passed" && state.running === "false" ? state : null;
    }, 60000).catch((error: Error) => {
      throw new Error(`${error.message}; last shown: ${JSON.stringify(last)}`);
    });
    assert.equal(passed.message, "");

    // Muted, nothing comes back: the check fails once the tone has ended.
    await run("pactl", ["set-sink-mute", SPEAKER, "1"]);
    await startTest(desktop, "system");
    const failed = await waitFor("the muted system check to end", async () => {
      const state = await rowState(desktop, "system");
      return state && state.running === "false" ? state : null;
    }, 60000);
    assert.deepEqual(failed, { status: "failed", running: "false", message: TONE_NOT_HEARD });
    await run("pactl", ["set-sink-mute", SPEAKER, "0"]);

    // Speech into the microphone feed (the default source) passes the microphone check.
    await startTest(desktop, "microphone");
    const deadline = Date.now() + scaled(60000);
    while ((await rowState(desktop, "microphone"))?.status !== "passed") {
      assert.ok(Date.now() < deadline, `the microphone check never passed: ${JSON.stringify(await rowState(desktop, "microphone"))}`);
      await run("paplay", ["-d", "mic_feed", speech]);
    }
    assert.equal((await rowState(desktop, "microphone"))?.running, "true");
    await desktop.click(await desktop.find("//*[@data-slot='audio-check-row'][@data-source='microphone']//button[normalize-space()='Stop Test']"));
    await waitFor("the microphone check to stop", async () => (await rowState(desktop, "microphone"))?.running === "false");
    assert.equal((await rowState(desktop, "microphone"))?.status, "passed");
  } finally {
    await desktop.close();
  }
});
