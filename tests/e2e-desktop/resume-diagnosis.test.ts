// Resume diagnosis in the real program: inside the desktop host the
// diagnosis and its history open as dialogs over the resume list at any
// window size, also in a window narrower than 768 pixels where a browser
// opens pages of their own; the review streams from the stand-in into the
// dialog.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { launchStandin, type LaunchedStandin } from "../support/standin-launcher.ts";
import { clearStoredSessions, keepFailureScreenshot, standinControl, storeSession } from "./session-setup.ts";
import { startDesktop, waitFor, type DesktopSession } from "./webdriver.ts";
import { programWindow, x } from "./x11-window.ts";

let standin: LaunchedStandin;
before(async () => {
  standin = await launchStandin({ port: 8002, turnstile: false });
});
after(async () => {
  await standin?.close();
});

const button = (desktop: DesktopSession, scope: string, label: string) =>
  waitFor(`the "${label}" button`, () => desktop.find(`${scope}//button[normalize-space()='${label}']`).catch(() => null));

/** The title of the dialog shown over the page, or null. */
const dialogTitle = (desktop: DesktopSession) =>
  desktop.execute<string | null>("const d = document.querySelector('[role=dialog]'); return d ? (d.querySelector('[data-slot=dialog-title]')?.textContent ?? '') : null;");

test("the diagnosis and its history open as dialogs in a narrow desktop window, and the review streams in", async () => {
  clearStoredSessions();
  const token = await standin.signIn("desktop-diagnosis@example.com");
  await standinControl(standin.url, "POST", "/resumes", { token, resume: { name: "Desktop CV", work_experience: ["Built the payment service"], project_experience: ["Search ranking"] } });
  const desktop = await startDesktop();
  try {
    await storeSession(desktop, token);
    await desktop.execute("window.location.href = '/resume'; return null;");
    const card = "//li[@data-slot='resume-card'][contains(., 'Desktop CV')]";
    await waitFor("the resume card", () => desktop.find(card).catch(() => null), 30000);

    // Narrower than 768 pixels, where a browser would open the diagnosis page.
    const id = await waitFor("the program's window", async () => programWindow());
    x("xdotool", "windowsize", id, "700", "850");
    await waitFor("the narrow page", () => desktop.execute<boolean>("return window.innerWidth < 768 && window.matchMedia('(max-width: 767px)').matches;"));

    await desktop.click(await button(desktop, card, "AI Diagnosis"));
    await waitFor("the diagnosis dialog", async () => (await dialogTitle(desktop)) === "AI Resume Diagnosis");
    assert.equal(await desktop.execute<string>("return location.pathname;"), "/resume");
    await desktop.click(await button(desktop, "//*[@role='dialog']", "Start Diagnosis"));
    await desktop.click(await button(desktop, "//*[@role='alertdialog']", "Confirm Diagnosis"));
    const streams = async () => (await standinControl<{ streams: { state: string }[] }>(standin.url, "GET", "/resume/diagnose/streams")).streams;
    await waitFor("the diagnosis request at the stand-in", async () => (await streams()).length > 0);
    try {
      await waitFor(
        "the streamed review in the dialog",
        () => desktop.execute<boolean>("const r = document.querySelector('[role=dialog] [data-slot=diagnosis-result]'); return !!r && r.textContent.includes('Suggestions') && !document.querySelector('[role=dialog] [aria-busy=true]');"),
        30000,
      );
    } catch (error) {
      // What the dialog and the stand-in show, for a failure seen elsewhere.
      const shown = await desktop.execute<string>("return document.querySelector('[role=dialog]')?.textContent ?? '(no dialog)';").catch((e) => String(e));
      throw new Error(`${(error as Error).message}\nthe dialog reads: ${shown}\nthe stand-in's streams: ${JSON.stringify(await streams())}`);
    }
    assert.equal((await streams()).at(-1)?.state, "completed");
    await desktop.click(await button(desktop, "//*[@role='dialog']", "Close"));
    await waitFor("the dialog closed", async () => (await dialogTitle(desktop)) === null);

    await desktop.click(await button(desktop, card, "Review history"));
    await waitFor("the history dialog", async () => (await dialogTitle(desktop)) === "Diagnosis History Records");
    await waitFor("the stored diagnosis in it", () => desktop.execute<boolean>("return document.querySelectorAll('[role=dialog] [data-slot=diagnosis-record]').length === 1;"));
    assert.equal(await desktop.execute<string>("return location.pathname;"), "/resume");
  } catch (error) {
    await keepFailureScreenshot(desktop, "resume-diagnosis");
    throw error;
  } finally {
    await desktop.close();
  }
});
