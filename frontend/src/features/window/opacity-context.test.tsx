import { act, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeHost, type FakeHost } from "@/native/testing/fake-host";
import { OpacityProvider, useOpacity } from "./opacity-context";

const shownOpacity = () => document.documentElement.style.getPropertyValue("--app-window-opacity");

function Probe() {
  const { opacityPercent, setOpacityPercent, translucency } = useOpacity();
  return (
    <>
      <output data-testid="state">{`${opacityPercent} ${translucency}`}</output>
      <button type="button" onClick={() => setOpacityPercent(100)}>
        opaque
      </button>
    </>
  );
}

/** A promise the test settles by hand. */
function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

describe("OpacityProvider in the desktop host", () => {
  let fake: FakeHost;
  beforeEach(() => {
    fake = installFakeHost("linux");
    localStorage.setItem("app_opacity_percent_v2", "50");
  });
  afterEach(() => {
    fake.uninstall();
    localStorage.clear();
    document.documentElement.style.removeProperty("--app-window-opacity");
    vi.restoreAllMocks();
  });

  it.each([
    { name: "a compositing manager shows what is behind the window", answer: true, state: "50 available", opacity: "0.5" },
    { name: "nothing shows through: the page stays opaque and the wish is kept", answer: false, state: "50 unavailable", opacity: "1" },
  ])("$name", async ({ answer, state, opacity }) => {
    fake.handle("window.set_translucent", () => answer);
    render(
      <OpacityProvider>
        <Probe />
      </OpacityProvider>,
    );
    await waitFor(() => expect(screen.getByTestId("state").textContent).toBe(state));
    expect(shownOpacity()).toBe(opacity);
    expect(localStorage.getItem("app_opacity_percent_v2")).toBe("50");
    expect(fake.calls.filter((c) => c.command === "window.set_translucent")).toEqual([{ command: "window.set_translucent", args: { translucent: true } }]);
  });

  it("tells the host when the page turns opaque, and follows the compositing manager coming and going", async () => {
    fake.handle("window.set_translucent", () => true);
    render(
      <OpacityProvider>
        <Probe />
      </OpacityProvider>,
    );
    await waitFor(() => expect(fake.listenerCount("window-translucency-changed")).toBe(1));
    await waitFor(() => expect(shownOpacity()).toBe("0.5"));

    act(() => fake.emit("window-translucency-changed", { supported: false }));
    expect(screen.getByTestId("state").textContent).toBe("50 unavailable");
    expect(shownOpacity()).toBe("1");
    act(() => fake.emit("window-translucency-changed", { supported: true }));
    expect(shownOpacity()).toBe("0.5");

    act(() => screen.getByRole("button", { name: "opaque" }).click());
    await waitFor(() => expect(fake.calls.at(-1)).toEqual({ command: "window.set_translucent", args: { translucent: false } }));
    expect(shownOpacity()).toBe("1");
  });

  it("lets an answer that arrives after a newer event change nothing", async () => {
    const answer = deferred<boolean>();
    fake.handle("window.set_translucent", () => answer.promise);
    render(
      <OpacityProvider>
        <Probe />
      </OpacityProvider>,
    );
    await waitFor(() => expect(fake.listenerCount("window-translucency-changed")).toBe(1));
    act(() => fake.emit("window-translucency-changed", { supported: true }));
    await act(async () => answer.resolve(false));
    expect(screen.getByTestId("state").textContent).toBe("50 available");
    expect(shownOpacity()).toBe("0.5");
  });

  it("keeps the page opaque when the host cannot answer", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    render(
      <OpacityProvider>
        <Probe />
      </OpacityProvider>,
    );
    await waitFor(() => expect(screen.getByTestId("state").textContent).toBe("50 unavailable"));
    expect(shownOpacity()).toBe("1");
    expect(warn).toHaveBeenCalledWith("Failed to set the window's translucency:", "command window.set_translucent not found");
  });
});

describe("OpacityProvider in a browser", () => {
  it("stays opaque and asks no host", () => {
    localStorage.setItem("app_opacity_percent_v2", "50");
    render(
      <OpacityProvider>
        <Probe />
      </OpacityProvider>,
    );
    expect(screen.getByTestId("state").textContent).toBe("100 unavailable");
    expect(shownOpacity()).toBe("");
    localStorage.clear();
  });
});
