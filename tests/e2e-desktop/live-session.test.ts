// A live interview in the real program: speech played into the PulseAudio
// "speaker" is captured natively as system audio, streamed to the stand-in's
// recognition stream, the recognised question closes its card, and the
// stand-in's streamed answer is rendered in it as Markdown.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { launchStandin, type LaunchedStandin } from "../support/standin-launcher.ts";
import { openReadyRecord, signedInRecord } from "./session-setup.ts";
import { startDesktop, waitFor } from "./webdriver.ts";

const run = promisify(execFile);
const QUESTION = "What is a hash map?";
const CANDIDATE = "Describe a difficult bug you fixed.";

let standin: LaunchedStandin;
let work: string;
let wav: string;
before(async () => {
  standin = await launchStandin({ port: 8002, turnstile: false });
  work = mkdtempSync(join(tmpdir(), "live-session-"));
  wav = join(work, "question.wav");
  await run("espeak-ng", ["-v", "en-us", "-w", join(work, "spoken.wav"), QUESTION]);
  await run("sox", [join(work, "spoken.wav"), wav, "pad", "1", "2"]);
});
after(async () => {
  await standin.close();
  rmSync(work, { recursive: true, force: true });
});

async function records(): Promise<{ id: number; status: number }[]> {
  return ((await standin.control("GET", "/copilot/records")) as { records: never[] }).records;
}

test("a question spoken through the speaker becomes a streamed, rendered answer; the candidate's reply is reported", async () => {
  const { token, recordId } = await signedInRecord(standin.url, "live@example.com", {
    company: "Acme",
    position: "Backend Engineer",
    interview_type: 1,
    language_name: "英文",
  });

  const desktop = await startDesktop();
  try {
    await openReadyRecord(desktop, token, recordId);
    const onComputer = await waitFor("the system-audio mode", () =>
      desktop.find("//*[@role='radio'][normalize-space()='Online interview on this computer']"),
    );
    await desktop.click(onComputer);
    await desktop.click(await desktop.find("//button[normalize-space()='Start']"));
    await waitFor("the session in progress", () =>
      desktop.execute<boolean>("return document.querySelector('[data-slot=interview-session]').dataset.status === '1';"),
    30000);

    // The interviewer speaks through the machine's speaker until the page
    // shows the question (an idle null sink can take a moment to deliver).
    const heard = () =>
      desktop.execute<boolean>(
        "return Array.from(document.querySelectorAll('[data-slot=session-message]')).some((e) => /hash map/i.test(e.textContent));",
      );
    // Played again only when a whole wait after a play shows nothing: a play
    // that is still being recognised (slow on a busy machine) is not repeated.
    let heardIt = false;
    for (let play = 0; play < 3 && !heardIt; play++) {
      await run("paplay", ["-d", "test_speaker", wav]);
      heardIt = await waitFor("the spoken question on the page", heard, 30000).then(() => true, () => false);
    }
    assert.ok(heardIt, "the spoken question never appeared on the page");

    // The closed question is answered: the stand-in's Markdown answer arrives
    // and renders (a table, a code block, a formula) in the question's card.
    await waitFor("the rendered answer", () =>
      desktop.execute<boolean>(
        "const card = Array.from(document.querySelectorAll('[data-slot=session-message]')).find((e) => /hash map/i.test(e.textContent));" +
          "const a = card && card.querySelector('[data-slot=answer-content]');" +
          "return !!a && a.dataset.answerEnd === 'true' && !!a.querySelector('table') && !!a.querySelector('pre code') && !!a.querySelector('.katex');",
      ),
    60000);
    const asked = (await standin.control("GET", `/requests?path=${encodeURIComponent("/copilot/question")}&method=POST`)) as {
      requests: { body: { question?: string; record_id?: number } }[];
    };
    const mine = asked.requests.filter((r) => r.body.record_id === recordId);
    // One request per question card (a question played twice is two cards).
    const cardsAsked = await desktop.execute<number>(
      "return Array.from(document.querySelectorAll('[data-slot=session-message]')).filter((e) => /hash map/i.test(e.textContent)).length;",
    );
    assert.ok(mine.length >= 1);
    assert.equal(mine.length, cardsAsked);
    for (const request of mine) assert.match(request.body.question ?? "", /hash map/i);

    // The candidate answers into the microphone (the auxiliary channel of
    // system-audio mode): what they say is reported to the service as the
    // candidate's speech, and it opens no question card.
    const candidateWav = join(work, "candidate.wav");
    await run("espeak-ng", ["-v", "en-us", "-w", join(work, "candidate-spoken.wav"), CANDIDATE]);
    await run("sox", [join(work, "candidate-spoken.wav"), candidateWav, "pad", "1", "2"]);
    const reported = async () => {
      const res = (await standin.control("GET", `/requests?path=${encodeURIComponent("/copilot/candidate")}&method=POST`)) as {
        requests: { body: { result?: string; record_id?: number } }[];
      };
      return res.requests.filter((r) => r.body.record_id === recordId);
    };
    const candidateDeadline = Date.now() + 60000;
    while ((await reported()).length === 0) {
      assert.ok(Date.now() < candidateDeadline, "the candidate's speech was never reported");
      await run("paplay", ["-d", "mic_feed", candidateWav]);
    }
    assert.match((await reported())[0]!.body.result ?? "", /difficult bug/i);
    assert.equal(
      await desktop.execute<boolean>(
        "return Array.from(document.querySelectorAll('[data-slot=session-message]')).some((e) => /difficult bug/i.test(e.textContent));",
      ),
      false,
    );

    // A question typed into the page is answered like a spoken one.
    await desktop.type(await desktop.find("//form[@data-slot='typed-question']//input"), "How do you shard a database?");
    await desktop.click(await desktop.find("//form[@data-slot='typed-question']//button[@type='submit']"));
    await waitFor("the typed question's answer", () =>
      desktop.execute<boolean>(
        "const card = Array.from(document.querySelectorAll('[data-slot=session-message]')).find((e) => /shard a database/i.test(e.textContent));" +
          "const a = card && card.querySelector('[data-slot=answer-content]');" +
          "return !!a && a.dataset.answerEnd === 'true' && a.textContent.length > 0;",
      ),
    60000);

    await desktop.click(await desktop.find("//button[normalize-space()='End']"));
    await waitFor("the finished session", () =>
      desktop.execute<boolean>("return document.querySelector('[data-slot=interview-session]').dataset.status === '2';"),
    30000);
    assert.equal((await records()).find((r) => r.id === recordId)?.status, 2);
  } finally {
    await desktop.close();
  }
});

test("a recognition fault that fails both channels is told once, and the status strip says nothing is recognised until they reconnect", async () => {
  const { token, recordId } = await signedInRecord(standin.url, "recognition-fault@example.com", {
    company: "Acme",
    position: "Backend Engineer",
    interview_type: 1,
    language_name: "英文",
  });
  // The next two recognition connections (the interviewer's channel and the
  // candidate's microphone channel, which opens within seconds of it) fail
  // alike five seconds into their audio.
  const fault = "Recognition is unavailable";
  await standin.control("POST", "/replies", { path: "/asr/stream", fault: { at: "audio", count: 25, action: "task-failed", error_message: fault }, times: 2 });
  const sockets = async () =>
    (
      (await standin.control("GET", "/sockets?path=/asr/stream&frames=0")) as { sockets: { query: Record<string, string>; scripted?: string; state: string }[] }
    ).sockets.filter((s) => s.query.record_id === String(recordId));
  const desktop = await startDesktop();
  try {
    await openReadyRecord(desktop, token, recordId);
    // The page records every set of notices on show and every state of the
    // status strip, so none is missed between two looks. Each notice is
    // numbered in the order it first appeared, so a notice that is leaving
    // (the warning giving way to the error) is told from one that came after.
    await desktop.execute<void>(
      "window.__notices = []; window.__strip = []; const order = new WeakMap(); let count = 0;" +
        "const look = () => {" +
        "  const shown = Array.from(document.querySelectorAll('[data-sonner-toast]:not([data-removed=true])')).map((t) => {" +
        "    if (!order.has(t)) order.set(t, ++count);" +
        "    return order.get(t) + ' ' + t.dataset.type + ': ' + t.textContent;" +
        "  });" +
        "  const last = window.__notices[window.__notices.length - 1];" +
        "  if (shown.length && JSON.stringify(shown) !== JSON.stringify(last)) window.__notices.push(shown);" +
        "  const strip = document.querySelector('[data-slot=session-status-strip]')?.dataset.state;" +
        "  if (strip && strip !== window.__strip[window.__strip.length - 1]) window.__strip.push(strip);" +
        "};" +
        "new MutationObserver(look).observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });",
    );
    await desktop.click(await waitFor("the system-audio mode", () => desktop.find("//*[@role='radio'][normalize-space()='Online interview on this computer']")));
    await desktop.click(await desktop.find("//button[normalize-space()='Start']"));

    // Each failed channel drops its connection; both reconnect by themselves.
    await waitFor("both channels' failure", async () => (await sockets()).filter((s) => s.scripted !== undefined && s.state === "closed").length === 2, 60000);
    // One fault went to each channel (the interviewer's asks for interview endpointing).
    const failed = (
      (await standin.control("GET", "/sockets?path=/asr/stream")) as {
        sockets: { query: Record<string, string>; scripted?: string; frames: { dir: string; data?: { header?: { action?: string }; payload?: { parameters?: { interview_endpointing?: boolean } } } }[] }[];
      }
    ).sockets.filter((s) => s.query.record_id === String(recordId) && s.scripted !== undefined);
    const endpointing = failed.map((s) => s.frames.some((f) => f.dir === "in" && f.data?.header?.action === "run-task" && f.data.payload?.parameters?.interview_endpointing === true));
    assert.deepEqual(endpointing.sort(), [false, true]);
    const strip = () => desktop.execute<string[]>("return window.__strip;");
    await waitFor("the strip back at recording after it said recognition was lost", async () => {
      const states = await strip();
      return states.includes("recognition-lost") && states.at(-1) === "recording";
    }, 30000);

    const notices = (await desktop.execute<string[][]>("return window.__notices;")).map((set) =>
      set.map((entry) => {
        const [, number, text] = /^(\d+) (.*)$/s.exec(entry)!;
        return { number: Number(number), text: text! };
      }),
    );
    const told = `error: Speech recognition connection failed: ${fault}`;
    const errors = notices.flat().filter((n) => n.text === told);
    assert.ok(errors.length > 0, `the fault was never told: ${JSON.stringify(notices)}`);
    // Told once: one error for it, and no other notice of it appears once the
    // error has (a warning shown before may still be leaving while it comes).
    const firstError = Math.min(...errors.map((n) => n.number));
    const later = notices.flat().filter((n) => n.text.endsWith(fault) && n.number > firstError && n.text !== told);
    assert.deepEqual(later, [], JSON.stringify(notices));
    assert.equal(new Set(errors.map((n) => n.number)).size, 1, `the error was shown more than once: ${JSON.stringify(notices)}`);

    await desktop.click(await desktop.find("//button[normalize-space()='End']"));
    await waitFor("the finished session", () =>
      desktop.execute<boolean>("return document.querySelector('[data-slot=interview-session]').dataset.status === '2';"),
    30000);
  } finally {
    await desktop.close();
  }
});
