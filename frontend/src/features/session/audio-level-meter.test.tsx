import { act, render, screen } from "@testing-library/react";
import { createRef } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { TestProviders } from "@/test/app-providers";
import { AudioLevelMeter, meterNeedsRedraw, type AudioLevelMeterHandle } from "./audio-level-meter";

describe("meterNeedsRedraw", () => {
  it.each([
    [{ system: 0.5, microphone: 0.5 }, { system: 0.504, microphone: 0.496 }, false],
    [{ system: 0.5, microphone: 0.5 }, { system: 0.505, microphone: 0.5 }, true],
    [{ system: 0.5, microphone: 0.5 }, { system: 0.5, microphone: 0.49 }, true],
    [{ system: 0, microphone: 0 }, { system: 0.004, microphone: 0.004 }, false],
  ])("shown %o, next %o: %s", (shown, next, expected) => {
    expect(meterNeedsRedraw(shown, next)).toBe(expected);
  });
});

describe("AudioLevelMeter", () => {
  let frames: FrameRequestCallback[];
  beforeEach(() => {
    frames = [];
    vi.stubGlobal("requestAnimationFrame", (callback: FrameRequestCallback) => frames.push(callback));
    vi.stubGlobal("cancelAnimationFrame", (id: number) => {
      frames[id - 1] = () => {};
    });
  });
  afterEach(() => vi.unstubAllGlobals());

  const runFrames = () =>
    act(() => {
      const pending = frames;
      frames = [];
      for (const frame of pending) frame(0);
    });
  const renderMeter = () => {
    const handle = createRef<AudioLevelMeterHandle>();
    render(
      <TestProviders>
        <AudioLevelMeter showSystem handleRef={handle} />
      </TestProviders>,
    );
    return handle;
  };
  const percent = (name: string) => Number(screen.getByRole("meter", { name }).getAttribute("aria-valuenow"));

  it("smooths each level, draws once per frame and skips changes below the threshold; reset shows zeros", () => {
    const handle = renderMeter();
    act(() => {
      handle.current!.setLevel("system", 1);
      handle.current!.setLevel("microphone", 0.5);
    });
    expect(frames).toHaveLength(1);
    runFrames();
    expect(percent("System audio")).toBe(80);
    expect(percent("Microphone")).toBe(40);

    // 0.8 falls by 0.0045 (0.55 × 0.8 + 0.45 × 0.79): below the threshold, so the bars stay
    // and no frame is asked for.
    act(() => handle.current!.setLevel("system", 0.79));
    expect(frames).toHaveLength(0);
    expect(percent("System audio")).toBe(80);

    act(() => handle.current!.setLevel("microphone", 1));
    act(() => handle.current!.reset());
    expect(percent("System audio")).toBe(0);
    expect(percent("Microphone")).toBe(0);
    runFrames();
    expect(percent("Microphone")).toBe(0);
  });

  it("asks for no frame while both channels hear silence", () => {
    const handle = renderMeter();
    act(() => {
      for (let i = 0; i < 50; i++) {
        handle.current!.setLevel("system", 0);
        handle.current!.setLevel("microphone", 0.001);
      }
    });
    expect(frames).toHaveLength(0);
    expect(percent("Microphone")).toBe(0);
  });

  it("shows only the microphone without system audio, and the compact form without labels keeps the bars' names", () => {
    const { container } = render(
      <TestProviders>
        <AudioLevelMeter showSystem={false} compact showLabels={false} />
      </TestProviders>,
    );
    expect(screen.getAllByRole("meter").map((m) => m.getAttribute("aria-label"))).toEqual(["Microphone"]);
    expect(container.querySelector("[data-slot=audio-level-meter]")!.getAttribute("data-compact")).toBe("true");
    expect(screen.queryByText("Microphone")).toBeNull();
  });
});
