// Shared steps of the desktop session tests: a signed-in user with a new
// record on the stand-in, and the program showing that record.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { standinControl } from "../support/standin-launcher.ts";
import type { DesktopSession } from "./webdriver.ts";
import { startDesktop, waitFor } from "./webdriver.ts";

export interface RecordFields {
  company: string;
  position: string;
  /** 1 interview, 2 written test. */
  interview_type: 1 | 2;
  language_name: string;
}

/**
 * Removes the program's stored sessions from the test keyring, so that a
 * program started next does not begin with a token an earlier test's
 * stand-in issued (its 401 would make the page clear the store while the
 * test is storing its own token).
 */
export function clearStoredSessions(): void {
  const attributes = ["xdg:schema", "com.brindlow.Credential"];
  // "clear" exits with 1 when there was nothing to clear; what counts is
  // that a search then finds nothing (and reaches the keyring at all).
  spawnSync("secret-tool", ["clear", ...attributes], { timeout: 10_000 });
  const left = spawnSync("secret-tool", ["search", "--all", ...attributes], { encoding: "utf8", timeout: 10_000 });
  assert.equal(left.error, undefined, "secret-tool did not run");
  assert.equal(left.stdout.trim(), "", "a stored session is left in the keyring");
  assert.equal(left.stderr.trim(), "", `the keyring could not be searched: ${left.stderr}`);
}

/**
 * Signs a user in on the stand-in and creates a record for them; the
 * program is to be started after this, with no stored session.
 */
export async function signedInRecord(standinUrl: string, email: string, fields: RecordFields): Promise<{ token: string; recordId: number }> {
  clearStoredSessions();
  const { token } = await standinControl<{ token: string }>(standinUrl, "POST", "/auth/session", { email });
  return { token, recordId: await createRecord(standinUrl, token, fields) };
}

/** Creates a record for the signed-in user of `token`; its id. */
export async function createRecord(standinUrl: string, token: string, fields: RecordFields): Promise<number> {
  const created = await fetch(`${standinUrl}/copilot/create`, {
    method: "POST",
    headers: { "content-type": "application/json", "jwt-token": token, "X-Client-Region": "US" },
    body: JSON.stringify(fields),
  });
  assert.ok(created.ok, `/copilot/create: ${created.status} ${await created.clone().text()}`);
  const recordId = Number(((await created.json()) as { record_id?: number }).record_id);
  assert.ok(recordId > 0, "no record id");
  return recordId;
}

/**
 * Stores the session token in the program's credential store, as the page
 * does after signing in; the next page load starts signed in.
 */
export async function storeSession(desktop: DesktopSession, token: string): Promise<void> {
  const stored = await desktop.executeAsync<unknown>(
    "const done = arguments[arguments.length - 1];" +
      "window.__BRINDLOW_HOST__.invoke('store_auth_token', {token: arguments[0]}).then(() => done('ok'), (e) => done(String(e)));",
    token,
  );
  assert.equal(stored, "ok");
}

/**
 * Stores the session token the way the page does after signing in, opens
 * the record's session page and waits for its ready screen. The program must
 * have started with no stored session (see `signedInRecord`).
 */
export async function openReadyRecord(desktop: DesktopSession, token: string, recordId: number): Promise<void> {
  await storeSession(desktop, token);
  await desktop.execute("window.location.href = arguments[0]; return null;", `/interview/${recordId}`);
  await waitFor(
    "the ready session",
    () => desktop.execute<boolean>("const e = document.querySelector('[data-slot=interview-session]'); return !!e && e.dataset.status === '3';"),
    30000,
  );
}

/** A control request to the stand-in (`/__control` + path), its JSON reply: the shared client. */
export { standinControl };

/** A WebDriver element reference for a script argument. */
export const elementArg = (element: string) => ({ "element-6066-11e4-a52e-4f735466cecf": element });

const cardsScript =
  "return Array.from(document.querySelectorAll('[data-slot=answer-card]')).map((c) => {" +
  "  const img = c.querySelector('img');" +
  "  const a = c.querySelector('[data-slot=answer-content]');" +
  "  return { id: c.dataset.messageId, role: c.dataset.role, src: img ? img.getAttribute('src') : null, loaded: !!img && img.complete && img.naturalWidth > 0," +
  "    imgWidth: img ? img.naturalWidth : 0, text: c.textContent, ended: !!a && a.dataset.answerEnd === 'true', table: !!a && !!a.querySelector('table') };" +
  "});";

export interface CardView {
  id: string;
  role: string;
  src: string | null;
  loaded: boolean;
  imgWidth: number;
  text: string;
  ended: boolean;
  table: boolean;
}

/** The page's question cards, newest first while the record runs. */
export const cards = (desktop: DesktopSession) => desktop.execute<CardView[]>(cardsScript);

/** Clicks the full-screenshot button until a new card appears (the page refuses a second request within a second). */
export async function screenshot(desktop: DesktopSession): Promise<void> {
  const before = (await cards(desktop)).length;
  // Pressing again while the first capture is still on its way (slow on a
  // busy machine) would take a second screenshot.
  const button = await waitFor(
    "an enabled screenshot button",
    async () => {
      const found = await desktop.find("//button[@data-slot='full-screenshot-button']");
      return (await desktop.execute<boolean>("return !arguments[0].disabled;", elementArg(found))) ? found : null;
    },
    30000,
  );
  // A press can come before the page listens for it; it is pressed again
  // only after a whole wait has shown no card.
  for (let press = 0; press < 3; press++) {
    await desktop.click(button);
    const shown = await waitFor("a screenshot card", async () => (await cards(desktop)).length > before, 30000).then(() => true, () => false);
    if (shown) return;
  }
  throw new Error("no screenshot card after three presses");
}

/** A signed-in program showing a new written test that has just been started, with the screenshot listener in place. */
export async function startWrittenTestSession(standinUrl: string, email: string): Promise<{ desktop: DesktopSession; recordId: number; token: string }> {
  const { token, recordId } = await signedInRecord(standinUrl, email, {
    company: "Acme",
    position: "Frontend Engineer",
    interview_type: 2,
    language_name: "英文",
  });
  const desktop = await startDesktop();
  try {
    await openReadyRecord(desktop, token, recordId);
    await desktop.click(await desktop.find("//button[normalize-space()='Start']"));
    await waitFor("the written test in progress with the screenshot listener in place", () =>
      desktop.execute<boolean>(
        "const e = document.querySelector('[data-slot=interview-session]'); const bar = document.querySelector('[data-slot=screenshot-toolbar]');" +
          "return !!e && e.dataset.status === '1' && !!bar && bar.dataset.listenerReady === 'true';",
      ),
    30000);
    return { desktop, recordId, token };
  } catch (error) {
    await desktop.close();
    throw error;
  }
}

/** Keeps a picture of the program's page in /tmp for looking at a failure. */
export async function keepFailureScreenshot(desktop: DesktopSession, name: string): Promise<void> {
  const shot = await desktop.screenshot().catch(() => null);
  if (shot) writeFileSync(`/tmp/${name}.png`, shot);
}
