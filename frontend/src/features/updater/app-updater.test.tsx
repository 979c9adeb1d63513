import { render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { AppUpdater, UPDATE_CHECK_TOAST_ID } from "./app-updater";
import { productDownloadUrl } from "./download-url";

const { toastError, failure } = vi.hoisted(() => ({ toastError: vi.fn(), failure: new Error("the updater could not start") }));
vi.mock("sonner", () => ({ toast: { error: toastError, success: vi.fn() } }));
vi.mock("./update-dialog", () => ({
  UpdateDialog: () => {
    throw failure;
  },
}));

afterEach(() => {
  toastError.mockReset();
  vi.restoreAllMocks();
});

describe("AppUpdater", () => {
  it("renders nothing when the dialog fails, logs why and says updates are unavailable in one replaceable toast", () => {
    const consoleError = vi.spyOn(console, "error").mockImplementation(() => {});
    const first = render(<AppUpdater />);
    expect(first.container.innerHTML).toBe("");
    expect(consoleError).toHaveBeenCalledWith("Failed to initialize updates:", failure);
    const text = `Automatic updates are unavailable. Please download the latest version from ${productDownloadUrl()}.`;
    expect(toastError).toHaveBeenCalledWith(text, { id: UPDATE_CHECK_TOAST_ID });
    expect(UPDATE_CHECK_TOAST_ID).toBe("app-update-check");
    // A second failure (another mount) shows the same toast id, so it replaces the first.
    render(<AppUpdater />);
    expect(toastError).toHaveBeenCalledTimes(2);
    expect(toastError.mock.calls.every(([, options]) => (options as { id: string }).id === "app-update-check")).toBe(true);
  });
});
