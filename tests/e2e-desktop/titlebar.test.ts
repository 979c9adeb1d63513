// The custom title bar of the frameless window in the real program under
// Xvfb and openbox: its caption buttons maximise, restore, minimise and close
// (to the tray) the X window, a drag on the top bar moves it and a double
// click on the sidebar header maximises it. Every check reads what the window
// manager and the X server report.
import { test } from "node:test";
import assert from "node:assert/strict";
import { startDesktop, waitFor, type DesktopSession } from "./webdriver.ts";
import { geometry, isIconic, netWmState, programWindow, x } from "./x11-window.ts";

const isMaximized = (id: string) => /_NET_WM_STATE_MAXIMIZED_VERT/.test(netWmState(id)) && /_NET_WM_STATE_MAXIMIZED_HORZ/.test(netWmState(id));

/** The work area of the desktop: x, y, width, height. */
function workArea(): number[] {
  const out = x("xprop", "-root", "_NET_WORKAREA");
  return out.split("=")[1]!.split(",").slice(0, 4).map((n) => Number(n.trim()));
}

const button = (desktop: DesktopSession, label: string) =>
  waitFor(`the "${label}" caption button`, () =>
    desktop.find(`//div[@role='group' and @aria-label='Window controls']/button[@aria-label='${label}']`),
  );

test("the caption buttons and the top bar's drag area control the real window", async () => {
  const desktop = await startDesktop();
  try {
    // The home page has the top bar, so the buttons sit in its slot and no
    // height is reserved above the page.
    await waitFor("the caption buttons in the top bar's slot", () =>
      desktop.execute<boolean>("return !!document.querySelector('[data-slot=top-bar] [data-slot=windows-titlebar-slot] [role=group]')"),
    );
    assert.deepEqual(
      await desktop.execute(
        "const r = document.documentElement; return [r.classList.contains('desktop-windows-titlebar-integrated'), getComputedStyle(r).getPropertyValue('--app-titlebar-height').trim(), document.querySelectorAll('[role=group][aria-label=\"Window controls\"]').length]",
      ),
      [true, "0px", 1],
    );
    const id = await waitFor("the program's window", async () => programWindow());
    await waitFor("the window to be shown", async () => !isIconic(id) && geometry(id).width > 0);
    const normal = geometry(id);

    // Maximise: the window manager maximises the window to the work area and
    // the button turns into "Restore".
    await desktop.click(await button(desktop, "Maximize"));
    await waitFor("the window to be maximised", async () => isMaximized(id));
    const [, , areaWidth, areaHeight] = workArea();
    await waitFor("the window to fill the work area", async () => {
      const g = geometry(id);
      return g.width === areaWidth && g.height === areaHeight;
    });
    await button(desktop, "Restore");

    // Restore: back to the earlier size, the button reads "Maximize" again.
    await desktop.click(await button(desktop, "Restore"));
    await waitFor("the window to be restored", async () => !isMaximized(id));
    await waitFor("the earlier size", async () => {
      const g = geometry(id);
      return g.width === normal.width && g.height === normal.height;
    });
    await button(desktop, "Maximize");

    // Maximising by other means (the window manager's own request) reaches
    // the page through "window-resized": the button follows.
    x("wmctrl", "-i", "-r", id, "-b", "add,maximized_vert,maximized_horz");
    await waitFor("the window to be maximised by the window manager", async () => isMaximized(id));
    await button(desktop, "Restore");
    x("wmctrl", "-i", "-r", id, "-b", "remove,maximized_vert,maximized_horz");
    await waitFor("the window manager to restore it", async () => !isMaximized(id));
    await button(desktop, "Maximize");

    // Drag: press on the empty part of the top bar, move, release.
    // A point where the spacer itself is on top (a toast may cover part of it).
    const spacer = await desktop.execute<{ x: number; y: number } | null>(
      "const el = document.querySelector('[data-slot=top-bar-spacer]'); const r = el.getBoundingClientRect(); const y = Math.round(r.top + r.height / 2);" +
        " for (let x = Math.round(r.right) - 8; x > r.left; x -= 8) if (document.elementFromPoint(x, y) === el) return {x, y}; return null;",
    );
    assert.ok(spacer, "no uncovered point on the top bar's drag area");
    const before = geometry(id);
    const pressX = before.x + spacer.x;
    const pressY = before.y + spacer.y;
    await desktop.execute(
      "window.__pointer = []; for (const type of ['mousedown', 'mouseup', 'mousemove']) document.addEventListener(type, (e) => window.__pointer.push(type + ' ' + e.target.getAttribute('data-slot') + ' ' + e.target.tagName + '.' + e.target.className + ' ' + e.screenX + ',' + e.screenY + ' client ' + e.clientX + ',' + e.clientY + ' ' + e.buttons), true);",
    );
    const pointerLog = () => desktop.execute<string[]>("return window.__pointer").then((l) => l.join("\n"));
    const pagePresses = () => desktop.execute<number>("return window.__pointer.filter((l) => l.startsWith('mousedown top-bar-spacer')).length");
    // The first press after the window appeared may go to the window
    // manager (focus): click a blank part of the page until the page sees a
    // click there (repeated presses on the bar itself would be a double
    // click, which maximises), then press once on the bar.
    const blank = await desktop.execute<{ x: number; y: number } | null>(
      "for (let y = innerHeight - 10; y > innerHeight / 2; y -= 10) for (let x = innerWidth - 10; x > innerWidth / 2; x -= 10) {" +
        " const el = document.elementFromPoint(x, y); if (el && !el.closest('a,button,input,textarea,select,[role=button],[data-slot=top-bar]')) return {x, y}; } return null;",
    );
    assert.ok(blank, "no blank point on the page");
    const pageClicks = () => desktop.execute<number>("return window.__pointer.filter((l) => l.startsWith('mousedown')).length");
    x("xdotool", "mousemove", String(before.x + blank.x), String(before.y + blank.y));
    await waitFor("the page to see a click", async () => {
      if ((await pageClicks()) > 0) return true;
      x("xdotool", "click", "1");
      return false;
    }).catch(async (e) => {
      throw new Error(`${String(e)}\n${await pointerLog()}`);
    });
    x("xdotool", "mousemove", String(pressX), String(pressY));
    x("xdotool", "mousedown", "1");
    await waitFor("the page to see a press on the top bar", async () => (await pagePresses()) > 0).catch(async (e) => {
      throw new Error(`${String(e)}\n${await pointerLog()}`);
    });
    try {
      // The move starts at the first movement the page sees; nudge until
      // the window follows.
      let nudge = 0;
      await waitFor("the window to start moving", async () => {
        nudge += 1;
        x("xdotool", "mousemove", String(pressX + 30 + 4 * (nudge % 2)), String(pressY + 5));
        return geometry(id).x !== before.x;
      }).catch(async (e) => {
        throw new Error(`${String(e)}\n${await pointerLog()}`);
      });
      // The move began where the host saw the pointer first move: one of the
      // two nudge points, or the press point itself when the motion events
      // were coalesced on a busy machine. With the pointer back at the press
      // point (one warp, so one motion) the window shows which one.
      x("xdotool", "mousemove", String(pressX), String(pressY));
      const starts = [
        [0, 0],
        [-30, -5],
        [-34, -5],
      ];
      const origin = await waitFor("the window to follow the pointer back", async () => {
        const g = geometry(id);
        return starts.some(([dx, dy]) => g.x === before.x + dx! && g.y === before.y + dy!) ? g : undefined;
      }).catch(async (e) => {
        throw new Error(`${String(e)}: window at ${JSON.stringify(geometry(id))}, before ${JSON.stringify(before)}`);
      });
      x("xdotool", "mousemove", String(pressX + 150), String(pressY + 90));
      await waitFor("the window to follow the pointer", async () => {
        const g = geometry(id);
        return g.x === origin.x + 150 && g.y === origin.y + 90;
      });
    } finally {
      x("xdotool", "mouseup", "1");
    }
    const moved = geometry(id);
    assert.ok(Math.abs(moved.x - (before.x + 150)) <= 40 && Math.abs(moved.y - (before.y + 90)) <= 10, `moved to ${JSON.stringify(moved)} from ${JSON.stringify(before)}`);
    assert.equal(moved.width, before.width);

    // A double click on an empty part of the sidebar header maximises, a
    // second one restores.
    // Two empty points of the header, far apart, so the second double click
    // is not counted as the third and fourth click of the first.
    const head = await desktop.execute<{ x: number; y: number }[]>(
      "const el = document.querySelector('aside[data-slot=sidebar] [data-slot=sidebar-head]'); const r = el.getBoundingClientRect();" +
        " return [[r.left + 6, r.top + 6], [r.right - 6, r.top + 6]].filter(([x, y]) => document.elementFromPoint(x, y) === el).map(([x, y]) => ({x: Math.round(x), y: Math.round(y)}));",
    );
    assert.equal(head.length, 2, "the sidebar header's empty corners are covered");
    for (const [index, wanted] of [[0, true], [1, false]] as const) {
      const g = geometry(id);
      x("xdotool", "mousemove", String(g.x + head[index]!.x), String(g.y + head[index]!.y));
      // On a busy machine the two clicks may arrive too far apart to count
      // as a double click; the state is then unchanged and the double click
      // is tried again (a few times at most).
      for (let attempt = 1; ; attempt++) {
        x("xdotool", "click", "--repeat", "2", "--delay", "80", "1");
        try {
          await waitFor(`the window to be ${wanted ? "maximised" : "restored"} from the sidebar header`, async () => isMaximized(id) === wanted, 5000);
          break;
        } catch (error) {
          if (attempt === 3) throw error;
        }
      }
      await button(desktop, wanted ? "Restore" : "Maximize");
    }

    // Minimise: the window is iconified.
    await desktop.click(await button(desktop, "Minimize"));
    await waitFor("the window to be iconified", async () => isIconic(id));
    x("xdotool", "windowactivate", id);
    await waitFor("the window to come back", async () => !isIconic(id));

    // Close: the window goes to the tray (minimised, off the taskbar) and the
    // program keeps running and answering.
    await desktop.click(await button(desktop, "Close"));
    await waitFor("the window to go to the tray", async () => isIconic(id) && /_NET_WM_STATE_SKIP_TASKBAR/.test(netWmState(id)));
    const version = await desktop.executeAsync<unknown>(
      "const done = arguments[arguments.length - 1]; window.__BRINDLOW_HOST__.invoke('app.version').then(done, (e) => done({error: String(e)}));",
    );
    assert.equal(version, "1.2.9");
    assert.equal(programWindow(), id, "the window is still managed");
  } finally {
    await desktop.close();
  }
});
