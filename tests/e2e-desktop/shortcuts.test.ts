// The global and session shortcuts in the real program under Xvfb and
// openbox, pressed with xdotool while another program's window has the
// focus: each global action's default combination acts on the X window (on
// top, click-through, moving, opacity, hiding the icons, showing and hiding
// the window); a combination the user changed works after a restart; one
// that another X client holds shows as unavailable in the settings; and the
// session shortcuts work only while a record is in progress, listed with
// their combinations by the page's shortcut guide.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launchStandin, type LaunchedStandin } from "../support/standin-launcher.ts";
import { cards, keepFailureScreenshot, openReadyRecord, signedInRecord } from "./session-setup.ts";
import { startCompositor } from "./screen.ts";
import { startDesktop, waitFor, type DesktopSession } from "./webdriver.ts";
import {
  activeWindow,
  geometry,
  hasState,
  holdCombination,
  isIconic,
  pressKeys,
  programWindow,
  sameWindow,
  startFocusHolder,
  trayIconShown,
  windowPid,
  x,
} from "./x11.ts";

let standin: LaunchedStandin;
before(async () => {
  standin = await launchStandin({ port: 8002, turnstile: false });
});
after(async () => {
  await standin?.close();
});

function invoke<T>(desktop: DesktopSession, command: string, args: Record<string, unknown> = {}): Promise<T> {
  return desktop.executeAsync<T>(
    "const done = arguments[arguments.length - 1];" +
      "window.__BRINDLOW_HOST__.invoke(arguments[0], arguments[1]).then(done, (e) => done({ error: String(e) }));",
    command,
    args,
  );
}
const isRegistered = (desktop: DesktopSession, shortcut: string) => invoke<boolean>(desktop, "global_shortcut.is_registered", { shortcut });
const pageNow = (desktop: DesktopSession) => desktop.execute<number>("return performance.now();");

/**
 * The global shortcuts guard their toggles for a while after each one (300
 * ms click-through and icons, 120 ms opacity): waits until the page's own
 * monotonic clock says that time has passed since `since`.
 */
async function waitOutGuard(desktop: DesktopSession, since: number, ms: number): Promise<void> {
  await waitFor(`${ms} ms of the page's clock`, async () => (await pageNow(desktop)) > since + ms);
}

/** The program with its window shown and the global shortcuts and the main-window hot key registered. */
async function startProgram(home?: string): Promise<{ desktop: DesktopSession; id: string }> {
  const desktop = await startDesktop(home ? { home } : {});
  try {
    const id = await waitFor("the program's window", async () => programWindow());
    await waitFor("the window to be shown", async () => !isIconic(id) && geometry(id).width > 0);
    await waitFor("the global shortcuts", async () => (await invoke(desktop, "is_main_window_shortcut_ready")) === true && (await isRegistered(desktop, "Control+Alt+H")) === true, 30000);
    return { desktop, id };
  } catch (error) {
    await desktop.close();
    throw error;
  }
}

/** Whether a file below `dir` holds the text (as UTF-8 or UTF-16, as the web view's storage writes it). */
function onDisk(dir: string, text: string): boolean {
  const wanted = [Buffer.from(text, "utf8"), Buffer.from(text, "utf16le")];
  const walk = (path: string): boolean =>
    readdirSync(path, { withFileTypes: true }).some((entry) => {
      const full = join(path, entry.name);
      if (entry.isDirectory()) return walk(full);
      if (!entry.isFile() || statSync(full).size > 16 * 1024 * 1024) return false;
      const bytes = readFileSync(full);
      return wanted.some((w) => bytes.includes(w));
    });
  return walk(dir);
}

const bodyOpacity = (desktop: DesktopSession) => desktop.execute<string>("return getComputedStyle(document.body).opacity;");
const storedValue = (desktop: DesktopSession, key: string) => desktop.execute<string | null>("return localStorage.getItem(arguments[0]);", key);

test("each global action's default combination acts on the window while another program has the focus", async () => {
  const { desktop, id } = await startProgram();
  const pid = windowPid(id);
  const other = await startFocusHolder();
  try {
    await waitFor("the tray icon", async () => trayIconShown(pid));
    const press = async (keys: string) => {
      await other.activate();
      pressKeys(keys);
    };

    // On top: the window manager keeps it above, then no more.
    await press("ctrl+alt+1");
    await waitFor("the window to be kept above", async () => hasState(id, "_NET_WM_STATE_ABOVE"));
    await press("ctrl+alt+1");
    await waitFor("the window no longer kept above", async () => !hasState(id, "_NET_WM_STATE_ABOVE"));

    // Click-through: a click on the window goes to what is below it while it
    // is on; after it is off again, a click at another point reaches the
    // page. X delivers the presses in order, so once the page has seen the
    // second, it would have seen the first.
    await press("ctrl+alt+2");
    await waitFor("the top bar to show click-through", async () => (await desktop.execute<string>("return document.querySelector('[data-slot=click-through-chip]').textContent;")) === "Click-through on");
    const clickThroughAt = await pageNow(desktop);
    await desktop.execute("window.__presses = []; document.addEventListener('mousedown', (e) => window.__presses.push([e.clientX, e.clientY]), true); return null;");
    const g = geometry(id);
    const through = { x: Math.round(g.width / 2), y: Math.round(g.height / 2) };
    const onPage = { x: Math.round(g.width / 2) + 40, y: Math.round(g.height / 2) + 40 };
    x("xdotool", "mousemove", String(g.x + through.x), String(g.y + through.y), "click", "1");
    await waitOutGuard(desktop, clickThroughAt, 300);
    await press("ctrl+alt+2");
    await waitFor("click-through to be off", async () => (await desktop.execute<string>("return document.querySelector('[data-slot=click-through-chip]').textContent;")) === "Click-through off");
    const clickThroughOffAt = await pageNow(desktop);
    x("xdotool", "mousemove", String(g.x + onPage.x), String(g.y + onPage.y));
    const presses = await waitFor("the page to see a click", async () => {
      const seen = await desktop.execute<[number, number][]>("return window.__presses;");
      if (seen.some(([px, py]) => Math.abs(px - onPage.x) <= 2 && Math.abs(py - onPage.y) <= 2)) return seen;
      x("xdotool", "click", "1");
      return undefined;
    });
    assert.equal(presses.filter(([px, py]) => Math.abs(px - through.x) <= 2 && Math.abs(py - through.y) <= 2).length, 0, "a click went to the page while click-through was on");

    // Moving by 30 pixels in each direction.
    for (const [keys, dx, dy] of [
      ["ctrl+3", 0, -30],
      ["ctrl+4", 0, 30],
      ["ctrl+5", -30, 0],
      ["ctrl+6", 30, 0],
    ] as const) {
      const from = geometry(id);
      await press(keys);
      await waitFor(`the window to move by ${dx}, ${dy}`, async () => {
        const now = geometry(id);
        return now.x === from.x + dx && now.y === from.y + dy;
      });
    }

    // Opacity: under a compositing manager the page is drawn with it over
    // the window, and it is kept.
    const compositor = await startCompositor();
    try {
      await press("ctrl+8");
      await waitFor("the page drawn at 90 %", async () => (await bodyOpacity(desktop)) === "0.9");
      assert.equal(await storedValue(desktop, "app_opacity_percent_v2"), "90");
      await waitOutGuard(desktop, await pageNow(desktop), 120);
      await press("ctrl+7");
      await waitFor("the page opaque again", async () => (await bodyOpacity(desktop)) === "1");
      assert.equal(await storedValue(desktop, "app_opacity_percent_v2"), "100");
    } finally {
      await compositor.stop();
    }

    // Hiding the icons: no taskbar entry and no tray icon, then both back.
    await waitOutGuard(desktop, clickThroughOffAt, 300);
    await press("ctrl+alt+h");
    await waitFor("the icons to be hidden", async () => hasState(id, "_NET_WM_STATE_SKIP_TASKBAR") && !trayIconShown(pid));
    assert.equal(await storedValue(desktop, "skipTaskbarEnabled"), "true");
    await waitOutGuard(desktop, await pageNow(desktop), 300);
    await press("ctrl+alt+h");
    await waitFor("the icons to be back", async () => !hasState(id, "_NET_WM_STATE_SKIP_TASKBAR") && trayIconShown(pid));

    // Showing and hiding the window: the host's own hot key brings the
    // window in front of the other program, sends it to the tray, brings it back.
    await press("ctrl+alt+w");
    await waitFor("the program to be the active window", async () => sameWindow(activeWindow(), id));
    let toggledAt = performance.now();
    const afterDebounce = () => waitFor("the hot key's 300 ms", async () => performance.now() > toggledAt + 300);
    await afterDebounce();
    pressKeys("ctrl+alt+w");
    await waitFor("the window to go to the tray", async () => isIconic(id) && hasState(id, "_NET_WM_STATE_SKIP_TASKBAR"));
    toggledAt = performance.now();
    await afterDebounce();
    pressKeys("ctrl+alt+w");
    await waitFor("the window to come back", async () => !isIconic(id) && sameWindow(activeWindow(), id));
  } catch (error) {
    await keepFailureScreenshot(desktop, "shortcuts-global");
    throw error;
  } finally {
    other.close();
    await desktop.close();
  }
});

test("a combination the user changed in the settings works after a restart", async () => {
  // The program's folders outlive the first run (and so its stored settings).
  const home = mkdtempSync(join(tmpdir(), "brindlow-shortcuts-"));
  const first = await startProgram(home);
  try {
    await first.desktop.click(await first.desktop.find("//*[@data-slot='sidebar-footer']//button[@aria-label='Settings']"));
    const field = await waitFor("the move-up shortcut's field", () => first.desktop.find("//*[@data-slot='shortcut-entry'][@data-action='moveUp']//input"));
    await first.desktop.click(field);
    // The key goes to the focused program window, whose field takes it.
    await waitFor("the program to have the focus", async () => {
      if (sameWindow(activeWindow(), first.id)) return true;
      x("xdotool", "windowactivate", first.id);
      return false;
    });
    pressKeys("ctrl+alt+u");
    await waitFor("the new combination in the field", async () => (await first.desktop.execute<string>("return arguments[0].value;", { "element-6066-11e4-a52e-4f735466cecf": field })) === "Control+Alt+U");
    await waitFor("the new combination registered", async () => (await isRegistered(first.desktop, "Control+Alt+U")) === true);
    // The test ends the program with a signal, which leaves no time to write
    // the page's storage: it waits until the web view has written it.
    await waitFor("the stored combination on disk", async () => onDisk(join(home, "data"), "Control+Alt+U"), 60000);
  } finally {
    await first.desktop.close();
  }

  const { desktop, id } = await startProgram(home);
  const other = await startFocusHolder();
  try {
    await waitFor("the stored combination registered", async () => (await isRegistered(desktop, "Control+Alt+U")) === true);
    assert.equal(await isRegistered(desktop, "Control+3"), false);
    const from = geometry(id);
    pressKeys("ctrl+alt+u");
    await waitFor("the window to move up", async () => geometry(id).y === from.y - 30);
    assert.ok(sameWindow(activeWindow(), other.id), "the other program kept the focus");
  } finally {
    other.close();
    await desktop.close();
    rmSync(home, { recursive: true, force: true });
  }
});

test("a combination another X client holds shows as unavailable in the settings", async () => {
  const held = await holdCombination("control+alt", "2");
  let desktop: DesktopSession | undefined;
  try {
    ({ desktop } = await startProgram());
    await desktop.click(await desktop.find("//*[@data-slot='sidebar-footer']//button[@aria-label='Settings']"));
    const status = await waitFor("the click-through entry's status", async () => {
      const found = await desktop!.execute<{ state: string; text: string } | null>(
        "const e = document.querySelector('[data-slot=shortcut-entry][data-action=clickThrough]'); return e ? { state: e.dataset.state, text: e.querySelector('[data-slot=shortcut-status]')?.textContent ?? '' } : null;",
      );
      return found?.state === "occupied" ? found : undefined;
    });
    assert.equal(status.text, "Unavailable: the combination is taken by another program");
    // The others are unaffected.
    assert.equal(await isRegistered(desktop, "Control+Alt+1"), true);
  } finally {
    await desktop?.close();
    await held.release();
  }
});

test("the session shortcuts work only while the record is in progress, and the shortcut guide shows them", async () => {
  const { token, recordId } = await signedInRecord(standin.url, "shortcuts@example.com", {
    company: "Acme",
    position: "Frontend Engineer",
    interview_type: 2,
    language_name: "英文",
  });
  const { desktop } = await startProgram();
  let other: Awaited<ReturnType<typeof startFocusHolder>> | undefined;
  try {
    await openReadyRecord(desktop, token, recordId);
    assert.equal(await isRegistered(desktop, "Control+Q"), false, "a session shortcut before the record runs");
    await desktop.click(await desktop.find("//button[normalize-space()='Start']"));
    await waitFor(
      "the written test in progress with the screenshot listener in place",
      () =>
        desktop.execute<boolean>(
          "const e = document.querySelector('[data-slot=interview-session]'); const bar = document.querySelector('[data-slot=screenshot-toolbar]');" +
            "return !!e && e.dataset.status === '1' && !!bar && bar.dataset.listenerReady === 'true';",
        ),
      30000,
    );

    const guide = await waitFor("the shortcut guide with every session shortcut active", async () => {
      const rows = await desktop.execute<{ action: string; keys: string; badge: string }[]>(
        "return Array.from(document.querySelectorAll('[data-slot=shortcut-guide-row]')).map((r) => ({ action: r.dataset.action, keys: r.querySelector('[data-slot=shortcut-guide-keys]')?.textContent ?? '', badge: r.querySelector('[data-slot=shortcut-guide-badge]')?.textContent ?? '' }));",
      );
      return rows.length > 0 && rows.filter((r) => r.action !== "tripleClick").every((r) => r.badge === "Active") ? rows : undefined;
    });
    assert.deepEqual(
      guide.map((r) => [r.action, r.keys]),
      [
        ["screenshot", "Control+Q"],
        ["autoScreenshot", "Control+Alt+A"],
        ["tripleClick", ""],
        ["multiImage", "Control+B"],
        ["deepThinkToggle", "Alt+7"],
        ["ttsToggle", "Alt+8"],
        ["scrollUp", "Control+K"],
        ["scrollDown", "Control+J"],
      ],
    );

    // Pressed while another program has the focus: a screenshot becomes a card, then multi-image mode starts.
    other = await startFocusHolder();
    pressKeys("ctrl+q");
    await waitFor("a screenshot card", async () => (await cards(desktop)).length === 1, 30000);
    await other.activate();
    pressKeys("ctrl+b");
    await waitFor("multi-image mode", () => desktop.execute<boolean>("return document.querySelector('[data-slot=multi-image-button]')?.dataset.mode === 'on';"));

    // Ending the record lets go of the session shortcuts, and only of them.
    x("xdotool", "windowactivate", programWindow()!);
    await desktop.click(await desktop.find("//button[normalize-space()='End']"));
    await waitFor("the finished record", () => desktop.execute<boolean>("return document.querySelector('[data-slot=interview-session]').dataset.status === '2';"), 30000);
    await waitFor("the session shortcuts let go", async () => (await isRegistered(desktop, "Control+Q")) === false && (await isRegistered(desktop, "Control+B")) === false);
    assert.equal(await isRegistered(desktop, "Control+Alt+1"), true);
  } catch (error) {
    await keepFailureScreenshot(desktop, "shortcuts-session");
    throw error;
  } finally {
    other?.close();
    await desktop.close();
  }
});
