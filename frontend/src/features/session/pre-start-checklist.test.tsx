import { act, screen, waitFor } from "@testing-library/react";
import { render } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { installFakeHost, type FakeHost } from "@/native/testing/fake-host";
import { TestProviders } from "@/test/app-providers";
import { PreStartChecklist } from "./pre-start-checklist";

let fake: FakeHost | null = null;
afterEach(() => {
  fake?.uninstall();
  fake = null;
});

const statusOf = (id: string) => document.querySelector(`[data-item=${id}]`)?.getAttribute("data-status");

const report = (screenshot: boolean) => ({
  platform: "linux",
  isElevated: false,
  elevationMessage: null,
  systemAudio: { available: true, message: null },
  microphone: { available: true, message: null },
  screenshot: { available: screenshot, message: screenshot ? null : "no display" },
  mouseHook: { available: true, message: null },
});

describe("PreStartChecklist in the Linux desktop host (the Windows branch)", () => {
  it("asks get_windows_preflight_status, shows the report, and asks again when the window gains focus", async () => {
    fake = installFakeHost("linux");
    let screenshot = false;
    fake.handle("get_windows_preflight_status", () => report(screenshot));
    render(
      <TestProviders>
        <PreStartChecklist isWrittenTest={false} sourceMode={1} />
      </TestProviders>,
    );
    await waitFor(() => expect(statusOf("screenshot")).toBe("attention"));
    expect(screen.getByText("Screenshots are unavailable (no display). Try running the client as administrator.")).toBeInTheDocument();
    expect(statusOf("system-audio")).toBe("ready");
    expect(screen.getByText("3/4 ready", { exact: false })).toBeInTheDocument();
    screenshot = true;
    act(() => void window.dispatchEvent(new Event("focus")));
    await waitFor(() => expect(statusOf("screenshot")).toBe("ready"));
    expect(fake.calls.filter((c) => c.command === "get_windows_preflight_status")).toHaveLength(2);
  });

  it("keeps the newest report when an older check answers after it", async () => {
    fake = installFakeHost("linux");
    const answers: ((value: unknown) => void)[] = [];
    fake.handle("get_windows_preflight_status", () => new Promise((resolve) => answers.push(resolve)));
    render(
      <TestProviders>
        <PreStartChecklist isWrittenTest={false} sourceMode={1} />
      </TestProviders>,
    );
    await waitFor(() => expect(answers).toHaveLength(1));
    act(() => void window.dispatchEvent(new Event("focus")));
    await waitFor(() => expect(answers).toHaveLength(2));
    await act(async () => answers[1]!(report(true)));
    await waitFor(() => expect(statusOf("screenshot")).toBe("ready"));
    await act(async () => answers[0]!(report(false)));
    expect(statusOf("screenshot")).toBe("ready");
    expect(screen.getByRole("button", { name: "Check again" })).toBeEnabled();
  });

  it("a failing check reads unknown", async () => {
    fake = installFakeHost("linux");
    fake.handle("get_windows_preflight_status", () => {
      throw "probe crashed";
    });
    render(
      <TestProviders>
        <PreStartChecklist isWrittenTest sourceMode={2} />
      </TestProviders>,
    );
    await waitFor(() => expect(statusOf("screenshot")).toBe("unknown"));
    expect(statusOf("microphone")).toBeUndefined();
  });
});
