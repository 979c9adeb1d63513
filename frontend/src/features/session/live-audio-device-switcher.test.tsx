import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { createRef } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { TestProviders } from "@/test/app-providers";
import { LiveAudioDeviceSwitcher, switcherRefreshMs, type LiveAudioDeviceSwitcherHandle, type LiveAudioDeviceSwitcherProps } from "./live-audio-device-switcher";

const microphones = [
  { deviceId: "default", kind: "audioinput", label: "Default - Studio Mic", groupId: "g1" },
  { deviceId: "mic-2", kind: "audioinput", label: "Headset", groupId: "g2" },
  { deviceId: "mic-3", kind: "audioinput", label: "", groupId: "g3" },
];

beforeEach(() => {
  Object.defineProperty(navigator, "mediaDevices", {
    configurable: true,
    value: { enumerateDevices: vi.fn(async () => microphones), addEventListener: () => {}, removeEventListener: () => {} },
  });
});
afterEach(() => {
  delete (navigator as { mediaDevices?: unknown }).mediaDevices;
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

function renderSwitcher(overrides: Partial<LiveAudioDeviceSwitcherProps> = {}) {
  const handle = createRef<LiveAudioDeviceSwitcherHandle>();
  const props: LiveAudioDeviceSwitcherProps = {
    showSystem: false,
    muted: false,
    systemDeviceId: undefined,
    microphoneDeviceId: undefined,
    recording: { system: false, microphone: true },
    switching: null,
    onChange: vi.fn(async () => {}),
    handleRef: handle,
    ...overrides,
  };
  const view = render(
    <TestProviders>
      <LiveAudioDeviceSwitcher {...props} />
    </TestProviders>,
  );
  return { ...view, props, handle };
}

async function openMenu(user: ReturnType<typeof userEvent.setup>) {
  await user.click(screen.getByRole("button", { name: "Microphone" }));
  const menu = await screen.findByRole("menu", { name: "Microphone" });
  await waitFor(() => expect(within(menu).getAllByRole("menuitemradio")).toHaveLength(3));
  return menu;
}

describe("LiveAudioDeviceSwitcher", () => {
  it("lists the default (with its name), the devices and a reconnect entry; a choice switches and closes the menu", async () => {
    const user = userEvent.setup();
    const { props } = renderSwitcher();
    expect(screen.getByRole("group", { name: "Audio devices" })).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "System audio" })).toBeNull();
    const menu = await openMenu(user);
    expect(within(menu).getAllByRole("menuitemradio").map((e) => [e.textContent, e.getAttribute("aria-checked")])).toEqual([
      ["System default: Studio Mic", "true"],
      ["Headset", "false"],
      ["Microphone 2", "false"],
    ]);
    expect(within(menu).getByRole("menuitem")).toHaveTextContent("Reconnect audio");
    await user.click(within(menu).getByRole("menuitemradio", { name: "Headset" }));
    expect(props.onChange).toHaveBeenCalledWith("microphone", "mic-2");
    await waitFor(() => expect(screen.queryByRole("menu")).toBeNull());
  });

  it("choosing the default entry switches to no particular device", async () => {
    const user = userEvent.setup();
    const { props } = renderSwitcher({ microphoneDeviceId: "mic-2" });
    const menu = await openMenu(user);
    await user.click(within(menu).getByRole("menuitemradio", { name: "System default: Studio Mic" }));
    expect(props.onChange).toHaveBeenCalledWith("microphone", undefined);
  });

  it("reports a failed switch and keeps the menu open", async () => {
    const user = userEvent.setup();
    renderSwitcher({ onChange: vi.fn(async () => Promise.reject(new Error("capture did not start within 15000 ms"))) });
    const menu = await openMenu(user);
    await user.click(within(menu).getByRole("menuitemradio", { name: "Headset" }));
    expect(
      await screen.findByText("Could not start capture. Check the device connection and recording permission, then select a device and retry."),
    ).toBeInTheDocument();
    expect(screen.getByRole("menu")).toBeInTheDocument();
  });

  it("disables every entry while a switch runs", async () => {
    const user = userEvent.setup();
    const { props } = renderSwitcher({ switching: "microphone" });
    await user.click(screen.getByRole("button", { name: "Microphone" }));
    const menu = await screen.findByRole("menu", { name: "Microphone" });
    await waitFor(() => expect(within(menu).getAllByRole("menuitemradio")).toHaveLength(3));
    for (const entry of within(menu).getAllByRole("menuitemradio")) expect(entry).toBeDisabled();
    expect(within(menu).getByRole("menuitem")).toHaveTextContent("Reconnecting…");
    expect(within(menu).getByRole("menuitem")).toBeDisabled();
    expect(props.onChange).not.toHaveBeenCalled();
  });

  it.each([
    ["a fresh reading of a recording source shows", { muted: false, recording: { system: false, microphone: true } }, 0, 80],
    ["a reading older than 500 ms shows as 0", { muted: false, recording: { system: false, microphone: true } }, 600, 0],
    ["nothing shows while muted", { muted: true, recording: { system: false, microphone: true } }, 0, 0],
    ["nothing shows while the source does not record", { muted: false, recording: { system: false, microphone: false } }, 0, 0],
  ])("meter: %s", async (_name, overrides, ageMs, percent) => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval", "Date"] });
    const { handle } = renderSwitcher(overrides);
    act(() => handle.current!.setLevel("microphone", 1));
    act(() => {
      vi.setSystemTime(Date.now() + ageMs);
      vi.advanceTimersByTime(switcherRefreshMs);
    });
    const meter = screen.getByRole("button", { name: "Microphone" }).querySelector("[role=meter]")!;
    expect(meter.getAttribute("aria-valuenow")).toBe(String(percent));
  });

  it("draws a reading in the next animation frame (the header meter's); a reading that changes no bar asks for none", () => {
    const frames: FrameRequestCallback[] = [];
    vi.stubGlobal("requestAnimationFrame", (callback: FrameRequestCallback) => frames.push(callback));
    vi.stubGlobal("cancelAnimationFrame", () => {});
    const { handle } = renderSwitcher();
    const meter = () => screen.getByRole("button", { name: "Microphone" }).querySelector("[role=meter]")!;
    const fill = () => (meter().firstElementChild as HTMLElement).style.width;

    act(() => handle.current!.setLevel("microphone", 0.001));
    expect(frames).toHaveLength(0);
    // Two readings of one batch: one frame draws the latest (0.8, then 0.96).
    act(() => {
      handle.current!.setLevel("microphone", 1);
      handle.current!.setLevel("microphone", 1);
    });
    expect(frames).toHaveLength(1);
    expect(fill()).toBe("0%");
    act(() => frames.shift()!(0));
    expect(fill()).toBe("96%");
    // Assistive technology hears the level in steps of ten.
    expect(meter().getAttribute("aria-valuenow")).toBe("100");
    act(() => handle.current!.setLevel("microphone", 0.96));
    expect(frames).toHaveLength(0);
  });

  it("keeps no timer while nothing records unmuted, and starts one when a channel records", () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval", "Date"] });
    const { rerender, props } = renderSwitcher({ muted: true, recording: { system: true, microphone: true } });
    expect(vi.getTimerCount()).toBe(0);
    const show = (recording: LiveAudioDeviceSwitcherProps["recording"]) =>
      rerender(
        <TestProviders>
          <LiveAudioDeviceSwitcher {...props} muted={false} recording={recording} />
        </TestProviders>,
      );
    show({ system: false, microphone: false });
    expect(vi.getTimerCount()).toBe(0);
    show({ system: false, microphone: true });
    expect(vi.getTimerCount()).toBe(1);
  });
});
