import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeHost, type FakeHost } from "@/native/testing/fake-host";
import { applyDownloadEvent, initialUpdateProgress, progressLine } from "./update-progress";
import { UpdateDialog } from "./update-dialog";
import { productDownloadUrl } from "./download-url";

const UPDATE = { version: "1.3.0", currentVersion: "1.2.9", date: null, body: "Faster answers\nFewer crashes", rawJson: {} };

let fake: FakeHost | null = null;
let consoleError: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  vi.useFakeTimers();
  consoleError = vi.spyOn(console, "error").mockImplementation(() => {});
});

afterEach(() => {
  fake?.uninstall();
  fake = null;
  vi.useRealTimers();
  consoleError.mockRestore();
});

/** Lets resolved promises run their continuations. */
async function settle() {
  for (let i = 0; i < 5; i++) await act(async () => {});
}

async function mountAndCheck(handlers: (host: FakeHost) => void) {
  fake = installFakeHost();
  handlers(fake);
  const view = render(<UpdateDialog />);
  await act(async () => {
    vi.advanceTimersByTime(3000);
  });
  await settle();
  return view;
}

const calls = (command: string) => fake!.calls.filter((c) => c.command === command);

describe("update progress", () => {
  it.each([
    ["announced size", [{ event: "Started", data: { contentLength: 2048 * 1024 } }, { event: "Progress", data: { chunkLength: 512 * 1024 } }], "512 KB / 2048 KB (25%)"],
    ["no announced size", [{ event: "Started", data: { contentLength: null } }, { event: "Progress", data: { chunkLength: 900 * 1024 } }], "0 KB / 0 KB (0%)"],
    ["no announced size, finished", [{ event: "Started", data: { contentLength: null } }, { event: "Progress", data: { chunkLength: 900 } }, { event: "Finished" }], "0 KB / 0 KB (100%)"],
    ["more bytes than announced", [{ event: "Started", data: { contentLength: 1024 } }, { event: "Progress", data: { chunkLength: 1434 } }], "1 KB / 1 KB (100%)"],
    ["rounding", [{ event: "Started", data: { contentLength: 3 } }, { event: "Progress", data: { chunkLength: 2 } }], "0 KB / 0 KB (67%)"],
  ] as const)("%s", (_name, events, line) => {
    const progress = events.reduce((p, e) => applyDownloadEvent(p, e as never), initialUpdateProgress);
    expect(progressLine(progress)).toBe(line);
    expect(progress.percentage).toBeGreaterThanOrEqual(0);
    expect(progress.percentage).toBeLessThanOrEqual(100);
  });
});

describe("UpdateDialog", () => {
  it("checks once, three seconds after mounting, with the time-out and no-cache header", async () => {
    fake = installFakeHost();
    fake.handle("updater.check", () => null);
    render(<UpdateDialog />);
    await act(async () => {
      vi.advanceTimersByTime(2999);
    });
    expect(calls("updater.check")).toHaveLength(0);
    await act(async () => {
      vi.advanceTimersByTime(1);
    });
    expect(calls("updater.check")).toEqual([
      { command: "updater.check", args: { timeout: 15000, headers: { "Cache-Control": "no-cache" } } },
    ]);
    await act(async () => {
      vi.advanceTimersByTime(60_000);
    });
    expect(calls("updater.check")).toHaveLength(1);
    expect(screen.queryByTestId("update-dialog")).toBeNull();
  });

  it("does nothing in a browser", async () => {
    render(<UpdateDialog />);
    await act(async () => {
      vi.advanceTimersByTime(10_000);
    });
    expect(screen.queryByTestId("update-dialog")).toBeNull();
  });

  it("shows the new version and its notes on separate lines, and stays open on Escape", async () => {
    await mountAndCheck((host) => host.handle("updater.check", () => UPDATE));
    expect(screen.getByText("New version available")).toBeTruthy();
    expect(screen.getByText("A new version is available:")).toBeTruthy();
    expect(screen.getByTestId("update-version").textContent).toBe("v1.3.0");
    const notes = screen.getByTestId("update-notes");
    expect(notes.textContent).toBe("Faster answers\nFewer crashes");
    expect(notes.className).toContain("whitespace-pre-line");
    expect(screen.getByText("To keep the app working properly, please update now.")).toBeTruthy();
    expect(screen.queryByRole("button", { name: /close/i })).toBeNull();
    fireEvent.keyDown(screen.getByTestId("update-dialog"), { key: "Escape" });
    await settle();
    expect(screen.getByTestId("update-dialog")).toBeTruthy();
  });

  it("says so when the notes are empty", async () => {
    await mountAndCheck((host) => host.handle("updater.check", () => ({ ...UPDATE, body: "  " })));
    expect(screen.getByTestId("update-notes").textContent).toBe("No release notes available.");
  });

  it("logs a failed check and shows nothing", async () => {
    await mountAndCheck((host) =>
      host.handle("updater.check", () => {
        throw "checking for updates failed: timed out";
      }),
    );
    expect(consoleError).toHaveBeenCalledWith("Failed to check for updates:", "checking for updates failed: timed out");
    expect(screen.queryByTestId("update-dialog")).toBeNull();
  });

  it("downloads once with progress, then restarts", async () => {
    let finish: (() => void) | null = null;
    await mountAndCheck((host) => {
      host.handle("updater.check", () => UPDATE);
      host.handle("updater.download_and_install", (args) => {
        const id = args!.channel as number;
        host.sendOnChannel(id, { event: "Started", data: { contentLength: 2048 * 1024 } });
        host.sendOnChannel(id, { event: "Progress", data: { chunkLength: 512 * 1024 } });
        return new Promise<null>((resolve) => {
          finish = () => {
            host.sendOnChannel(id, { event: "Finished" });
            resolve(null);
          };
        });
      });
      host.handle("process.restart", () => new Promise(() => {}));
    });
    const button = screen.getByRole("button", { name: "Update now" });
    fireEvent.click(button);
    fireEvent.click(button);
    await settle();
    expect(calls("updater.download_and_install")).toHaveLength(1);
    expect(calls("updater.download_and_install")[0]!.args).toMatchObject({ timeout: 120000 });
    expect(screen.getByText("Updating app")).toBeTruthy();
    expect(screen.getByText("Downloading the update. Please do not close the app...")).toBeTruthy();
    expect(screen.getByTestId("update-progress-line").textContent).toBe("512 KB / 2048 KB (25%)");
    expect(screen.getByText("The app will restart automatically after installation.")).toBeTruthy();
    await act(async () => finish!());
    await settle();
    expect(calls("process.restart")).toHaveLength(1);
  });

  it("shows the install failure and lets the user try again", async () => {
    let attempts = 0;
    await mountAndCheck((host) => {
      host.handle("updater.check", () => UPDATE);
      host.handle("updater.download_and_install", () => {
        attempts += 1;
        throw "the package signature does not verify";
      });
    });
    fireEvent.click(screen.getByRole("button", { name: "Update now" }));
    await settle();
    expect(consoleError).toHaveBeenCalledWith("Failed to install update:", "the package signature does not verify");
    expect(screen.getByRole("alert").textContent).toBe(
      `The update could not be installed. Check your connection and try again, or download it from ${productDownloadUrl()}.`,
    );
    expect(calls("process.restart")).toHaveLength(0);
    fireEvent.click(screen.getByRole("button", { name: "Update now" }));
    await settle();
    expect(attempts).toBe(2);
  });

  it("offers Restart now when the restart after installing fails", async () => {
    let restarts = 0;
    await mountAndCheck((host) => {
      host.handle("updater.check", () => UPDATE);
      host.handle("updater.download_and_install", () => null);
      host.handle("process.restart", () => {
        restarts += 1;
        throw "unable to restart";
      });
    });
    fireEvent.click(screen.getByRole("button", { name: "Update now" }));
    await settle();
    expect(consoleError).toHaveBeenCalledWith("Failed to restart after update:", "unable to restart");
    expect(screen.getByRole("alert").textContent).toBe("The update is installed. Please quit and reopen Brindlow to finish.");
    fireEvent.click(screen.getByRole("button", { name: "Restart now" }));
    await settle();
    expect(restarts).toBe(2);
    expect(screen.getByRole("alert").textContent).toBe("Please quit and reopen Brindlow to finish the update.");
    expect(calls("updater.download_and_install")).toHaveLength(1);
  });

  it("releases the update when it unmounts, also when the check answers afterwards", async () => {
    const view = await mountAndCheck((host) => {
      host.handle("updater.check", () => UPDATE);
      host.handle("updater.close", () => null);
    });
    view.unmount();
    expect(calls("updater.close")).toHaveLength(1);

    fake!.uninstall();
    let answer: ((value: typeof UPDATE) => void) | null = null;
    fake = installFakeHost();
    fake.handle("updater.check", () => new Promise((resolve) => (answer = resolve)));
    fake.handle("updater.close", () => null);
    const late = render(<UpdateDialog />);
    await act(async () => {
      vi.advanceTimersByTime(3000);
    });
    late.unmount();
    await act(async () => answer!(UPDATE));
    await settle();
    expect(calls("updater.close")).toHaveLength(1);
  });
});
