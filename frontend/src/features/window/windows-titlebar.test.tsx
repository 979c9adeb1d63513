import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { I18nextProvider } from "react-i18next";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createUiI18n } from "@/i18n";
import { installFakeHost, type FakeHost } from "@/native/testing/fake-host";
import {
  applyWindowsTitlebarClass,
  DESKTOP_DRAG_REGION_ATTRIBUTE,
  isWindowDragTarget,
  startWindowsTitlebarDrag,
  WINDOWS_TITLEBAR_DRAG_REGION_CLASS,
  WINDOWS_TITLEBAR_INTEGRATED_CLASS,
  WindowsTitlebar,
  WindowsTitlebarSlot,
} from "./windows-titlebar";

const root = () => document.documentElement;

/** The window's maximised state as the fake host keeps it. */
function installWindow(fake: FakeHost) {
  const state = { maximized: false };
  fake.handle("window.is_maximized", () => state.maximized);
  fake.handle("window.minimize", () => null);
  fake.handle("window.close", () => null);
  fake.handle("window.start_dragging", () => null);
  fake.handle("window.toggle_maximize", () => {
    state.maximized = !state.maximized;
    return null;
  });
  return state;
}

function Shell({ withTopBar, language = "en" }: { withTopBar: boolean; language?: "en" | "zh" }) {
  return (
    <I18nextProvider i18n={createUiI18n({ language })}>
      <WindowsTitlebar>
        <main>
          page
          {withTopBar && (
            <header data-testid="top-bar">
              <WindowsTitlebarSlot />
            </header>
          )}
        </main>
      </WindowsTitlebar>
    </I18nextProvider>
  );
}

/** A shell whose top bar comes and goes (pages with and without it). */
function SwitchingShell() {
  const [withTopBar, setWithTopBar] = useState(true);
  return (
    <>
      <button type="button" onClick={() => setWithTopBar((v) => !v)}>
        switch page
      </button>
      <Shell withTopBar={withTopBar} />
    </>
  );
}

const commands = (fake: FakeHost) => fake.calls.map((c) => c.command);

describe("the Windows title bar", () => {
  let fake: FakeHost;
  beforeEach(() => {
    fake = installFakeHost("linux");
  });
  afterEach(() => fake.uninstall());

  it("outside the desktop host renders only the page: no buttons, no slot, no classes", () => {
    fake.uninstall();
    applyWindowsTitlebarClass();
    render(<Shell withTopBar />);
    expect(screen.getByText("page")).toBeInTheDocument();
    expect(screen.queryByRole("group")).toBeNull();
    expect(document.querySelector("[data-slot=windows-titlebar-slot]")).toBeNull();
    expect(root().className).toBe("");
  });

  it("the Linux and Windows hosts mark the root element; macOS does not", () => {
    for (const [platform, marked] of [["linux", true], ["windows", true], ["macos", false]] as const) {
      fake.uninstall();
      fake = installFakeHost(platform);
      applyWindowsTitlebarClass();
      expect(root().classList.contains("desktop-windows-titlebar")).toBe(marked);
    }
  });

  it("without a top bar: a 32 px strip with a drag area followed by minimise, maximise and close", async () => {
    installWindow(fake);
    render(<Shell withTopBar={false} />);
    const group = await screen.findByRole("group", { name: "Window controls" });
    const strip = document.querySelector<HTMLElement>("[data-slot=windows-titlebar]")!;
    expect(strip).toContainElement(group);
    const drag = strip.firstElementChild as HTMLElement;
    expect(drag).toHaveAttribute(DESKTOP_DRAG_REGION_ATTRIBUTE);
    expect(drag).toHaveClass(WINDOWS_TITLEBAR_DRAG_REGION_CLASS);
    expect(within(group).getAllByRole("button").map((b) => b.getAttribute("aria-label"))).toEqual(["Minimize", "Maximize", "Close"]);
    expect(root().classList.contains(WINDOWS_TITLEBAR_INTEGRATED_CLASS)).toBe(false);
  });

  it("with a top bar the buttons go into its no-drag slot and the root is marked integrated until the slot goes", async () => {
    installWindow(fake);
    render(<SwitchingShell />);
    const slot = document.querySelector<HTMLElement>("[data-slot=windows-titlebar-slot]")!;
    expect(slot).toHaveAttribute("data-desktop-no-drag");
    const group = await screen.findByRole("group", { name: "Window controls" });
    expect(slot).toContainElement(group);
    expect(document.querySelector("[data-slot=windows-titlebar]")).toBeNull();
    expect(root().classList.contains(WINDOWS_TITLEBAR_INTEGRATED_CLASS)).toBe(true);

    await userEvent.click(screen.getByRole("button", { name: "switch page" }));
    expect(root().classList.contains(WINDOWS_TITLEBAR_INTEGRATED_CLASS)).toBe(false);
    expect(document.querySelector("[data-slot=windows-titlebar]")).toContainElement(screen.getByRole("group", { name: "Window controls" }));

    await userEvent.click(screen.getByRole("button", { name: "switch page" }));
    expect(root().classList.contains(WINDOWS_TITLEBAR_INTEGRATED_CLASS)).toBe(true);
  });

  it("each button calls its window command; toggling reads the state again and the label follows it", async () => {
    installWindow(fake);
    render(<Shell withTopBar />);
    const group = await screen.findByRole("group", { name: "Window controls" });
    await waitFor(() => expect(commands(fake)).toContain("window.is_maximized"));

    await userEvent.click(within(group).getByRole("button", { name: "Minimize" }));
    expect(commands(fake).at(-1)).toBe("window.minimize");

    fake.calls.length = 0;
    await userEvent.click(within(group).getByRole("button", { name: "Maximize" }));
    await within(group).findByRole("button", { name: "Restore" });
    expect(commands(fake)).toEqual(["window.toggle_maximize", "window.is_maximized"]);
    await userEvent.click(within(group).getByRole("button", { name: "Restore" }));
    await within(group).findByRole("button", { name: "Maximize" });

    fake.calls.length = 0;
    await userEvent.click(within(group).getByRole("button", { name: "Close" }));
    expect(commands(fake)).toEqual(["window.close"]);
  });

  it("follows maximising done elsewhere through the host's window-resized event, and stops listening when unmounted", async () => {
    const state = installWindow(fake);
    const { unmount } = render(<Shell withTopBar={false} language="zh" />);
    const group = await screen.findByRole("group", { name: "窗口控制" });
    expect(within(group).getAllByRole("button").map((b) => b.getAttribute("aria-label"))).toEqual(["最小化", "最大化", "关闭"]);
    await waitFor(() => expect(fake.listenerCount("window-resized")).toBe(1));

    state.maximized = true;
    act(() => fake.emit("window-resized", { width: 1920, height: 1080 }));
    await within(group).findByRole("button", { name: "还原" });
    state.maximized = false;
    act(() => fake.emit("window-resized", { width: 1280, height: 900 }));
    await within(group).findByRole("button", { name: "最大化" });

    unmount();
    expect(fake.listenerCount("window-resized")).toBe(0);
  });

  it("a failing command is a console warning, and the state stays as it was", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    fake.handle("window.is_maximized", () => false);
    for (const command of ["window.minimize", "window.toggle_maximize", "window.close"]) {
      fake.handle(command, () => {
        throw `${command} refused`;
      });
    }
    render(<Shell withTopBar={false} />);
    const group = await screen.findByRole("group", { name: "Window controls" });
    for (const name of ["Minimize", "Maximize", "Close"]) {
      await userEvent.click(within(group).getByRole("button", { name }));
    }
    await waitFor(() => expect(warn).toHaveBeenCalledTimes(3));
    expect(warn.mock.calls.map((call) => call[1])).toEqual(["window.minimize refused", "window.toggle_maximize refused", "window.close refused"]);
    expect(within(group).getByRole("button", { name: "Maximize" })).toBeInTheDocument();
  });
});

describe("dragging the window from the sidebar header", () => {
  let fake: FakeHost;
  beforeEach(() => {
    fake = installFakeHost("linux");
    installWindow(fake);
  });
  afterEach(() => fake.uninstall());

  function header(): HTMLElement {
    document.body.innerHTML = `
      <div id="head">
        <span id="empty"></span>
        <span id="blank">   </span>
        <a id="link" href="/x"><span id="in-link"></span></a>
        <button id="button"><span id="in-button"></span></button>
        <input id="input" /><textarea id="textarea"></textarea><select id="select"></select>
        <img id="img" alt="" />
        <svg id="svg"><path id="path" d="M0 0"></path></svg>
        <div role="button" id="role-button"></div>
        <div role="link" id="role-link"></div>
        <div contenteditable="true" id="editable"><span id="in-editable"></span></div>
        <div contenteditable="false" id="not-editable"></div>
        <div data-desktop-no-drag id="no-drag"><span id="in-no-drag"></span></div>
        <p id="text">Ann Example</p>
      </div>`;
    return document.getElementById("head")!;
  }

  it.each([
    ["the header itself", "head", true],
    ["an empty child", "empty", true],
    ["a child holding only spaces", "blank", true],
    ["a non-editable element", "not-editable", true],
    ["a link", "link", false],
    ["inside a link", "in-link", false],
    ["a button", "button", false],
    ["inside a button", "in-button", false],
    ["an input", "input", false],
    ["a text area", "textarea", false],
    ["a select", "select", false],
    ["an image", "img", false],
    ["a vector graphic", "svg", false],
    ["inside a vector graphic", "path", false],
    ["role button", "role-button", false],
    ["role link", "role-link", false],
    ["an editable element", "editable", false],
    ["inside an editable element", "in-editable", false],
    ["a no-drag element", "no-drag", false],
    ["inside a no-drag element", "in-no-drag", false],
    ["an element with its own text", "text", false],
  ])("a press on %s %s", (_what, id, drags) => {
    header();
    const target = document.getElementById(id)!;
    expect(isWindowDragTarget(target)).toBe(drags);
    const press = new MouseEvent("mousedown", { bubbles: true, cancelable: true, button: 0, detail: 1 });
    target.addEventListener("mousedown", (e) => startWindowsTitlebarDrag(e), { once: true });
    target.dispatchEvent(press);
    expect(press.defaultPrevented).toBe(drags);
    fireEvent.mouseMove(window, { buttons: 1 });
    expect(commands(fake)).toEqual(drags ? ["window.start_dragging"] : []);
  });

  it("moves only once the pointer moves with the button held; a plain click or a release first starts nothing", () => {
    const head = header();
    const press = (detail: number, button = 0) => {
      const event = new MouseEvent("mousedown", { bubbles: true, cancelable: true, button, detail });
      head.addEventListener("mousedown", (e) => startWindowsTitlebarDrag(e), { once: true });
      head.dispatchEvent(event);
      return event;
    };
    press(1);
    expect(commands(fake)).toEqual([]);
    fireEvent.mouseUp(window);
    fireEvent.mouseMove(window, { buttons: 1 });
    expect(commands(fake)).toEqual([]);

    press(1);
    fireEvent.mouseMove(window, { buttons: 0 });
    fireEvent.mouseMove(window, { buttons: 1 });
    expect(commands(fake)).toEqual([]);

    press(1);
    fireEvent.mouseMove(window, { buttons: 1 });
    fireEvent.mouseMove(window, { buttons: 1 });
    expect(commands(fake)).toEqual(["window.start_dragging"]);
  });

  it("a double press toggles maximising; other buttons, handled events and a browser do nothing", () => {
    const head = header();
    const dispatch = (init: MouseEventInit, handledBefore = false) => {
      const event = new MouseEvent("mousedown", { bubbles: true, cancelable: true, ...init });
      if (handledBefore) event.preventDefault();
      startWindowsTitlebarDrag({ button: event.button, detail: event.detail, target: head, defaultPrevented: event.defaultPrevented, preventDefault: () => event.preventDefault() });
      return event;
    };
    expect(dispatch({ button: 0, detail: 2 }).defaultPrevented).toBe(true);
    expect(commands(fake)).toEqual(["window.toggle_maximize"]);

    fake.calls.length = 0;
    expect(dispatch({ button: 2, detail: 1 }).defaultPrevented).toBe(false);
    dispatch({ button: 0, detail: 1 }, true);
    fireEvent.mouseMove(window, { buttons: 1 });
    fake.uninstall();
    expect(dispatch({ button: 0, detail: 2 }).defaultPrevented).toBe(false);
    expect(fake.calls).toEqual([]);
  });

  it("a failed move is the console warning of the sidebar header", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    fake.handle("window.start_dragging", () => {
      throw "no pointer";
    });
    const head = header();
    head.addEventListener("mousedown", (e) => startWindowsTitlebarDrag(e), { once: true });
    head.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true, button: 0, detail: 1 }));
    fireEvent.mouseMove(window, { buttons: 1 });
    await waitFor(() => expect(warn).toHaveBeenCalledWith("Unable to drag Windows sidebar header:", "no pointer"));
  });
});
