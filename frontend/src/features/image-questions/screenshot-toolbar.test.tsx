// The toolbar and its hook on a page in miniature inside a fake desktop host:
// shown only in the host, in the wide layout, while the record runs; the
// full-screenshot button asks the host; the host's image becomes a card;
// triple-click monitoring starts while the record runs and stops when the
// page goes away.
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { useState } from "react";
import { I18nextProvider } from "react-i18next";
import { afterEach, describe, expect, it } from "vitest";
import { createUiI18n } from "@/i18n";
import type { SessionMessage } from "@/features/questions/session-message";
import { installFakeHost, type FakeHost } from "@/native/testing/fake-host";
import { ScreenshotToolbar } from "./screenshot-toolbar";
import { useImageQuestions } from "./use-image-questions";

let host: FakeHost | null = null;
afterEach(() => {
  cleanup();
  host?.uninstall();
  host = null;
});

function Page({ status, narrow = false, writtenTest = false }: { status: number; narrow?: boolean; writtenTest?: boolean }) {
  const [messages, setMessages] = useState<SessionMessage[]>([]);
  const api = useImageQuestions({
    recordId: 7,
    status,
    finishing: false,
    isWrittenTest: writtenTest,
    narrow,
    apply: setMessages,
    queueStreamPatch: () => undefined,
  });
  return (
    <>
      <ScreenshotToolbar api={api} />
      <ul>
        {messages.map((m) => (
          <li key={m.messageId} data-testid="card">
            {m.images?.join(" ")}
          </li>
        ))}
      </ul>
    </>
  );
}

const renderPage = (props: Parameters<typeof Page>[0]) =>
  render(
    <I18nextProvider i18n={createUiI18n({ language: "en" })}>
      <Page {...props} />
    </I18nextProvider>,
  );

describe("ScreenshotToolbar", () => {
  it("shows nothing in a browser, in the narrow layout or before the record runs", () => {
    const browser = renderPage({ status: 1 });
    expect(document.querySelector("[data-slot=screenshot-toolbar]")).toBeNull();
    browser.unmount();
    host = installFakeHost();
    host.handle("start_triple_click_monitoring", () => null);
    host.handle("stop_triple_click_monitoring", () => null);
    const narrow = renderPage({ status: 1, narrow: true });
    expect(document.querySelector("[data-slot=screenshot-toolbar]")).toBeNull();
    narrow.unmount();
    host.calls.length = 0;
    renderPage({ status: 3 });
    expect(document.querySelector("[data-slot=screenshot-toolbar]")).toBeNull();
    expect(host.calls.map((c) => c.command)).not.toContain("start_triple_click_monitoring");
  });

  it("asks the host for a screenshot, turns the host's image into a card and stops monitoring when the page goes away", async () => {
    host = installFakeHost();
    const h = host;
    for (const command of ["start_triple_click_monitoring", "stop_triple_click_monitoring", "capture_fullscreen"]) h.handle(command, () => null);
    const view = renderPage({ status: 1, writtenTest: true });
    await waitFor(() => expect(document.querySelector("[data-slot=screenshot-toolbar]")?.getAttribute("data-listener-ready")).toBe("true"));
    expect(h.calls.filter((c) => c.command === "start_triple_click_monitoring")).toHaveLength(1);
    expect(screen.getByText("Auto screenshot")).toBeTruthy();

    fireEvent.click(screen.getByRole("button", { name: /Full screenshot/ }));
    expect(h.calls.filter((c) => c.command === "capture_fullscreen")).toHaveLength(1);
    expect(screen.getByRole("button", { name: /Capturing/ }).hasAttribute("disabled")).toBe(true);
    act(() => h.emit("screenshot-captured", { image_data: [0xff, 0xd8, 0xff, 0xd9] }));
    await waitFor(() => expect(screen.getAllByTestId("card")).toHaveLength(1));
    expect(screen.getByTestId("card").textContent).toMatch(/^blob:/);
    expect(screen.getByRole("button", { name: /Full screenshot/ }).hasAttribute("disabled")).toBe(false);

    act(() => h.emit("triple-click-status-changed", { enabled: true, monitoring: true, phase: "waiting-second-point", message: null }));
    expect(document.querySelector("[data-slot=screenshot-toolbar]")?.getAttribute("data-triple-click-phase")).toBe("waiting-second-point");
    // The corners are marked outside the window: the toolbar says which one it waits for.
    expect(screen.getByRole("status").textContent).toBe("First corner marked. Triple-click the opposite corner of the region.");
    act(() => h.emit("triple-click-status-changed", { enabled: true, monitoring: true, phase: "capturing", message: null }));
    expect(screen.getByRole("status").textContent).toBe("Capturing the region…");
    act(() => h.emit("triple-click-status-changed", { enabled: true, monitoring: true, phase: "ready", message: null }));
    expect(screen.queryByRole("status")).toBeNull();

    view.unmount();
    expect(h.calls.filter((c) => c.command === "stop_triple_click_monitoring")).toHaveLength(1);
    expect(h.listenerCount("screenshot-captured")).toBe(0);
  });

  it("labels the multi-image button by its state, with the count badge", async () => {
    host = installFakeHost();
    const h = host;
    for (const command of ["start_triple_click_monitoring", "stop_triple_click_monitoring"]) h.handle(command, () => null);
    renderPage({ status: 1 });
    expect(screen.queryByText("Auto screenshot")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Multi-image question" }));
    const button = await screen.findByRole("button", { name: /Exit multi-image/ });
    expect(button.textContent).toContain("0 img");
    act(() => h.emit("screenshot-captured", { image_data: [1, 2, 3] }));
    await screen.findByRole("button", { name: /Uploading\.\.\./ });
  });
});
