// Signing in with Google in the real program: the sign-in card asks the
// stand-in for a transaction and has the system open its consent page in the
// default browser. Here the default browser is a test opener (a desktop entry
// registered for http and https in the program's own XDG folders) that
// records the address it was given and gives consent on the stand-in's page
// as a person would; the card's polling of the exchange then signs the user
// in, and the session lands in the system's credential store.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync, chmodSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launchStandin, type LaunchedStandin } from "../support/standin-launcher.ts";
import { clearStoredSessions } from "./session-setup.ts";
import { startDesktop, waitFor, type DesktopSession } from "./webdriver.ts";

// The default build talks to the stand-in at this address.
let standin: LaunchedStandin;
const folders: string[] = [];
before(async () => {
  standin = await launchStandin({ port: 8002, turnstile: false });
});
after(async () => {
  await standin.close();
  for (const f of folders) rmSync(f, { recursive: true, force: true });
});

const userName = (desktop: DesktopSession) =>
  desktop.execute<string | null>(
    "const e = document.querySelector('aside[data-slot=sidebar] [data-slot=sidebar-user-name]'); return e ? e.textContent : null;",
  );

const bodyText = (desktop: DesktopSession) => desktop.execute<string>("return document.body.innerText;");

/**
 * A home for the program whose default browser is the test opener. The opener
 * appends each address to `opened.log`; with `decision` it also loads the
 * consent page (the stand-in speaks plain http on this machine, so the https
 * address the program opens is read as http) and submits it.
 */
function homeWithOpener(decision: "finish" | "cancel" | null, email: string): { home: string; log: string } {
  const home = mkdtempSync(join(tmpdir(), "brindlow-google-"));
  folders.push(home);
  const log = join(home, "opened.log");
  const script = join(home, "opener.mjs");
  writeFileSync(
    script,
    `#!${process.execPath}
import { appendFileSync } from "node:fs";
const address = process.argv[2] ?? "";
appendFileSync(${JSON.stringify(log)}, address + "\\n");
const decision = ${JSON.stringify(decision)};
if (decision !== null) {
  const page = new URL(address);
  page.protocol = "http:";
  const html = await (await fetch(page)).text();
  const transaction = /name="transaction" value="([^"]+)"/.exec(html)?.[1];
  if (!transaction || !html.includes('id="standin-google-continue"')) throw new Error("not the consent page: " + html.slice(0, 200));
  const form = new URLSearchParams({ transaction, email: ${JSON.stringify(email)}, decision });
  const done = await fetch(new URL("/auth/google/consent", page), { method: "POST", body: form });
  appendFileSync(${JSON.stringify(log)}, "consent " + done.status + "\\n");
}
`,
  );
  chmodSync(script, 0o755);
  const applications = join(home, "data", "applications");
  mkdirSync(applications, { recursive: true });
  writeFileSync(
    join(applications, "brindlow-test-opener.desktop"),
    `[Desktop Entry]\nType=Application\nName=Test opener\nExec=${script} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\nNoDisplay=true\n`,
  );
  mkdirSync(join(home, "config"), { recursive: true });
  writeFileSync(
    join(home, "config", "mimeapps.list"),
    "[Default Applications]\nx-scheme-handler/http=brindlow-test-opener.desktop\nx-scheme-handler/https=brindlow-test-opener.desktop\n",
  );
  return { home, log };
}

const opened = (log: string) => (existsSync(log) ? readFileSync(log, "utf8").split("\n").filter(Boolean) : []);

async function continueWithGoogle(desktop: DesktopSession) {
  const signIn = await waitFor("the sign-in button", () =>
    desktop.find("//aside[@data-slot='sidebar']//button[normalize-space()='Sign in']"),
  );
  await desktop.click(signIn);
  await desktop.click(await waitFor("the Google button", () => desktop.find("//button[normalize-space()='Continue with Google']")));
}

test("Continue with Google opens the consent page in the default browser and the card's polling signs the user in", async () => {
  const email = `google-desktop-${Date.now().toString(36)}@example.com`;
  clearStoredSessions();
  const { home, log } = homeWithOpener("finish", email);
  const desktop = await startDesktop({ home });
  try {
    await continueWithGoogle(desktop);
    // The opener got the service's https consent address for this transaction and gave consent.
    const [address] = await waitFor("the opened address", async () => (opened(log).length > 0 ? opened(log) : undefined), 30000);
    const url = new URL(address!);
    assert.equal(url.protocol, "https:");
    assert.equal(url.pathname, "/auth/google/open");
    assert.ok(url.searchParams.get("transaction"));
    await waitFor("the consent", async () => opened(log).includes("consent 200"), 30000);
    await waitFor("the signed-in sidebar", async () => (await userName(desktop)) === email.split("@")[0], 60000);
    // On the desktop the token lives in the credential store, not in the page.
    assert.deepEqual(
      await desktop.execute("return [localStorage.getItem('authing_token'), localStorage.getItem('tall-wick-jwt')]"),
      [null, null],
    );
    const exchanges = (await standin.control("GET", `/requests?path=${encodeURIComponent("/auth/google/exchange")}&method=POST`)) as {
      requests: { status: number }[];
    };
    assert.equal(exchanges.requests.filter((r) => r.status === 200).length, 1, "one exchange gave the token");
  } finally {
    await desktop.close();
  }
});

test("Cancel on the consent page ends the attempt with the cancelled message and nobody signed in", async () => {
  clearStoredSessions();
  const { home, log } = homeWithOpener("cancel", "nobody@example.com");
  const desktop = await startDesktop({ home });
  try {
    await continueWithGoogle(desktop);
    await waitFor("the cancelled consent", async () => opened(log).includes("consent 200"), 30000);
    await waitFor("the cancelled message", async () => (await bodyText(desktop)).includes("Google sign-in was cancelled."), 60000);
    assert.equal(await userName(desktop), null);
  } finally {
    await desktop.close();
  }
});
