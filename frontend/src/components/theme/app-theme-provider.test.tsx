import { act, render, renderHook, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeHost } from "@/native/testing/fake-host";
import { AppThemeProvider, useAppTheme } from "./app-theme-provider";

afterEach(() => vi.restoreAllMocks());

function ThemeProbe() {
  const { theme, setTheme } = useAppTheme();
  return (
    <>
      <output data-testid="theme">{theme}</output>
      <button onClick={() => setTheme(theme === "light" ? "dark" : "light")}>toggle</button>
    </>
  );
}

const root = () => document.documentElement;

describe("AppThemeProvider", () => {
  it("refuses useAppTheme outside the provider", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => renderHook(() => useAppTheme())).toThrow("useAppTheme must be used within AppThemeProvider");
  });

  it("starts with the stored theme and stores and applies a switch", async () => {
    window.localStorage.setItem("app_theme", "dark");
    render(
      <AppThemeProvider>
        <ThemeProbe />
      </AppThemeProvider>,
    );
    expect(screen.getByTestId("theme")).toHaveTextContent("dark");
    await act(async () => screen.getByRole("button").click());
    expect(screen.getByTestId("theme")).toHaveTextContent("light");
    expect(window.localStorage.getItem("app_theme")).toBe("light");
    expect(root().classList.contains("light")).toBe(true);
    expect(root().classList.contains("dark")).toBe(false);
    expect(root().style.colorScheme).toBe("light");
  });

  it("replaces a theme that does not exist with light", async () => {
    window.localStorage.setItem("app_theme", "blue");
    render(
      <AppThemeProvider>
        <ThemeProbe />
      </AppThemeProvider>,
    );
    expect(screen.getByTestId("theme")).toHaveTextContent("light");
    await waitFor(() => expect(window.localStorage.getItem("app_theme")).toBe("light"));
    expect(root().classList.contains("light")).toBe(true);
  });

  it("inside the desktop host, sets the native window's theme on every change", async () => {
    const fake = installFakeHost();
    fake.handle("window.set_theme", () => null);
    render(
      <AppThemeProvider>
        <ThemeProbe />
      </AppThemeProvider>,
    );
    await waitFor(() => expect(fake.calls).toEqual([{ command: "window.set_theme", args: { theme: "light" } }]));
    await act(async () => screen.getByRole("button").click());
    await waitFor(() => expect(fake.calls.at(-1)).toEqual({ command: "window.set_theme", args: { theme: "dark" } }));
  });

  it("only warns when the native window's theme cannot be set", async () => {
    const fake = installFakeHost();
    fake.handle("window.set_theme", () => {
      throw "Main window not found";
    });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    render(
      <AppThemeProvider>
        <ThemeProbe />
      </AppThemeProvider>,
    );
    await waitFor(() => expect(warn).toHaveBeenCalledWith("无法同步原生窗口主题:", "Main window not found"));
    expect(screen.getByTestId("theme")).toHaveTextContent("light");
  });
});
