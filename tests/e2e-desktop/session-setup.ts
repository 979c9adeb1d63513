// Shared steps of the desktop session tests: a signed-in user with a new
// record on the stand-in, and the program showing that record.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import type { DesktopSession } from "./webdriver.ts";
import { waitFor } from "./webdriver.ts";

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
  const res = await fetch(`${standinUrl}/__control/auth/session`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify({ email }),
  });
  assert.ok(res.ok, `sign-in: ${res.status}`);
  const { token } = (await res.json()) as { token: string };
  const created = await fetch(`${standinUrl}/copilot/create`, {
    method: "POST",
    headers: { "content-type": "application/json", "jwt-token": token, "X-Client-Region": "US" },
    body: JSON.stringify(fields),
  });
  assert.ok(created.ok, `/copilot/create: ${created.status} ${await created.clone().text()}`);
  const recordId = Number(((await created.json()) as { record_id?: number }).record_id);
  assert.ok(recordId > 0, "no record id");
  return { token, recordId };
}

/**
 * Stores the session token the way the page does after signing in, opens
 * the record's session page and waits for its ready screen. The program must
 * have started with no stored session (see `signedInRecord`).
 */
export async function openReadyRecord(desktop: DesktopSession, token: string, recordId: number): Promise<void> {
  const stored = await desktop.executeAsync<unknown>(
    "const done = arguments[arguments.length - 1];" +
      "window.__BRINDLOW_HOST__.invoke('store_auth_token', {token: arguments[0]}).then(() => done('ok'), (e) => done(String(e)));",
    token,
  );
  assert.equal(stored, "ok");
  await desktop.execute("window.location.href = arguments[0]; return null;", `/interview/${recordId}`);
  await waitFor(
    "the ready session",
    () => desktop.execute<boolean>("const e = document.querySelector('[data-slot=interview-session]'); return !!e && e.dataset.status === '3';"),
    30000,
  );
}
