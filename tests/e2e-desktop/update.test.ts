// Updates in the real program: the update dialog finds a newer version on the
// stand-in's release host, downloads it with visible progress, the updater
// checks its signature and replaces the program's own file, and the program
// restarts as the new version. A tampered package is refused and the file
// stays as it was. Each test runs a copy of the build in a folder of its own,
// and the packages are signed with a key the stand-in makes at start.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { chmodSync, copyFileSync, mkdtempSync, readdirSync, readFileSync, readlinkSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startStandin } from "../../standin/src/server.ts";
import { standinControl } from "../support/standin-launcher.ts";
import { program, startDesktop, waitFor, type DesktopSession } from "./webdriver.ts";

let standin: Awaited<ReturnType<typeof startStandin>>;
const folders: string[] = [];
before(async () => {
  standin = await startStandin({ port: 8002, turnstile: false });
});
after(async () => {
  await standin.close();
  for (const f of folders) rmSync(f, { recursive: true, force: true });
});

const control = <T>(method: string, path: string, body?: unknown) => standinControl<T>(standin.url, method, path, body);

const sha256 = (path: string) => createHash("sha256").update(readFileSync(path)).digest("hex");

function folder(): string {
  const dir = mkdtempSync(join(tmpdir(), "brindlow-update-"));
  folders.push(dir);
  return dir;
}

/** A copy of the build in a folder of its own (the file an update replaces). */
function installedCopy(): string {
  const exe = join(folder(), "brindlow");
  copyFileSync(program, exe);
  chmodSync(exe, 0o755);
  return exe;
}

/** A copy of the build that reports `version` (same length as the build's "1.2.9"). */
function buildReporting(version: string): string {
  const bytes = readFileSync(program);
  const current = Buffer.from("1.2.9");
  const at = bytes.indexOf(current);
  assert.ok(at >= 0 && bytes.indexOf(current, at + 1) < 0, "the build names its version exactly once");
  assert.equal(version.length, current.length);
  bytes.write(version, at, "latin1");
  const path = join(folder(), "brindlow-next");
  writeFileSync(path, bytes, { mode: 0o755 });
  return path;
}

/** Pids of running processes whose program file is `exe` itself (not a replaced, deleted one). */
function processesRunning(exe: string): number[] {
  const pids: number[] = [];
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      if (readlinkSync(`/proc/${name}/exe`) === exe) pids.push(Number(name));
    } catch {
      // gone, or not ours to look at
    }
  }
  return pids;
}

const dialogText = (desktop: DesktopSession, testId: string) =>
  desktop.execute<string | null>(
    "const e = document.querySelector(`[data-testid='${arguments[0]}']`); return e ? e.textContent : null;",
    testId,
  );

const pressUpdateNow = async (desktop: DesktopSession) =>
  desktop.click(await desktop.find("//div[@role='dialog']//button[normalize-space()='Update now']"));

async function openUpdateDialog(exe: string, offered = "1.3.0"): Promise<DesktopSession> {
  const { publicKeySetting } = await control<{ publicKeySetting: string }>("GET", "/releases/key");
  const desktop = await startDesktop({ binary: exe, env: { BRINDLOW_UPDATER_PUBLIC_KEY: publicKeySetting } });
  try {
    await waitFor("the update dialog", async () => (await dialogText(desktop, "update-version")) === `v${offered}`, 60_000);
    return desktop;
  } catch (error) {
    await desktop.close();
    throw error;
  }
}

test("an update downloads with progress, replaces the program's file and restarts it as the new version", async () => {
  const exe = installedCopy();
  const next = buildReporting("1.3.0");
  // Slow: forty pieces a tenth of a second apart, so the progress shows.
  await control("PUT", "/releases", { version: "1.3.0", notes: "Faster answers\nFewer crashes", variant: "slow", pieces: 40, pieceDelayMs: 100, packagePath: next });
  const desktop = await openUpdateDialog(exe);
  try {
    assert.equal(await dialogText(desktop, "update-notes"), "Faster answers\nFewer crashes");
    const before = processesRunning(exe);
    assert.equal(before.length, 1, `one program runs from ${exe}`);
    await pressUpdateNow(desktop);
    const line = /^(\d+) KB \/ (\d+) KB \((\d+)%\)$/;
    const midway = await waitFor(
      "the download under way",
      async () => {
        const text = await dialogText(desktop, "update-progress-line");
        const m = text ? line.exec(text) : null;
        return m && Number(m[3]) > 0 && Number(m[3]) < 100 ? m : null;
      },
      60_000,
    );
    assert.equal(Number(midway[2]), Math.round(readFileSync(next).length / 1024));
    // The restarted program runs from the same path, which is now the new file.
    const restarted = await waitFor(
      "the restarted program",
      async () => processesRunning(exe).find((pid) => !before.includes(pid)),
      90_000,
    ).catch((error) => {
      // Name what runs instead, for the failure message.
      const running = readdirSync("/proc")
        .filter((name) => /^\d+$/.test(name))
        .map((name) => {
          try {
            return `${name} ${readlinkSync(`/proc/${name}/exe`)}`;
          } catch {
            return "";
          }
        })
        .filter((line) => line.includes(exe));
      throw new Error(`${String(error)}; running: ${running.join(", ") || "nothing"}`);
    });
    assert.ok(restarted > 0);
    assert.equal(sha256(exe), sha256(next));
    assert.deepEqual(readdirSync(join(exe, "..")), ["brindlow"], "no update file is left beside the program");
  } finally {
    await desktop.close();
  }
  // The program in that file is the new version, and is current now.
  const again = await startDesktop({ binary: exe });
  try {
    const version = await again.executeAsync<string>(
      "const done = arguments[arguments.length - 1]; window.__BRINDLOW_HOST__.invoke('app.version').then(done, (e) => done('error: ' + e));",
    );
    assert.equal(version, "1.3.0");
  } finally {
    await again.close();
  }
});

test("a package served without a size reads 0 KB / 0 KB (0%) until it is downloaded, and still installs", async () => {
  const exe = installedCopy();
  const next = buildReporting("1.3.0");
  await control("PUT", "/releases", { version: "1.3.0", notes: "", variant: "no-content-length", pieces: 40, pieceDelayMs: 100, packagePath: next });
  const desktop = await openUpdateDialog(exe);
  try {
    await pressUpdateNow(desktop);
    // Every line shown until the new file is in place (the page goes with the restart).
    const lines = new Set<string>();
    await waitFor(
      "the new program file",
      async () => {
        const text = await dialogText(desktop, "update-progress-line").catch(() => null);
        if (text) lines.add(text);
        return sha256(exe) === sha256(next);
      },
      90_000,
    );
    assert.ok(lines.has("0 KB / 0 KB (0%)"), `the line while downloading; seen: ${[...lines].join(", ")}`);
    for (const line of lines) assert.match(line, /^0 KB \/ 0 KB \((0|100)%\)$/);
  } finally {
    await desktop.close();
  }
});

const refused = [
  { name: "a tampered package", offered: "1.3.0", release: { variant: "tampered" } },
  { name: "a package whose trusted comment changed after signing", offered: "1.3.0", release: { variant: "bad-global-signature" } },
  // The manifest's version is not signed: a correctly signed old build offered
  // under a higher number must not replace the running program.
  { name: "an old build signed as 1.0.0 and offered as 9.9.9", offered: "9.9.9", built: "1.0.0", release: { signedVersion: "1.0.0" } },
] as const;
for (const c of refused) {
  test(`${c.name} shows the error and leaves the program's file unchanged`, async () => {
    const exe = installedCopy();
    const hash = sha256(exe);
    const built = "built" in c ? c.built : c.offered;
    await control("PUT", "/releases", { version: c.offered, notes: "", ...c.release, packagePath: buildReporting(built) });
    const desktop = await openUpdateDialog(exe, c.offered);
    try {
      await pressUpdateNow(desktop);
      const alert = await waitFor(
        "the install error",
        () => desktop.execute<string | null>("const e = document.querySelector('[role=dialog] [role=alert]'); return e ? e.textContent : null;"),
        60_000,
      );
      assert.match(alert, /^The update could not be installed\. Check your connection and try again, or download it from .+\.$/);
      assert.equal(sha256(exe), hash);
      assert.deepEqual(readdirSync(join(exe, "..")), ["brindlow"], "no update file is left beside the program");
      // The button is ready for another try.
      await desktop.find("//div[@role='dialog']//button[normalize-space()='Update now' and not(@disabled)]");
    } finally {
      await desktop.close();
    }
  });
}
