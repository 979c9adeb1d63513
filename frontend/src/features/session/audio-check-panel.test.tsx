import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { EventEmitter } from "@/services/audio/event-emitter";
import { QuestionSource } from "@/services/service-enums";
import { TestProviders } from "@/test/app-providers";
import { AudioCheck, type AudioCheckCapture } from "./audio-check";
import { AudioCheckPanel, deviceOptions, type AudioCheckPanelProps } from "./audio-check-panel";

const microphones = [
  { deviceId: "default", kind: "audioinput", label: "Default - Studio Mic", groupId: "g1" },
  { deviceId: "studio", kind: "audioinput", label: "Studio Mic", groupId: "g1" },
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
});

describe("deviceOptions", () => {
  const texts = {
    defaultNamed: (name: string) => `Default: ${name}`,
    defaultDevice: "System default",
    unavailable: "Unavailable",
    fallback: (index: number) => `Microphone ${index}`,
  };
  const list = [
    { id: "default", name: "Studio Mic", is_default: true },
    { id: "studio", name: "Studio Mic", is_default: false },
    { id: "usb", name: "", is_default: false },
  ];
  it.each<[string, typeof list, string | undefined, [string, string, boolean][]]>([
    ["the default with its name, the devices without the alias, a nameless one by position", list, undefined, [
      ["__default__", "Default: Studio Mic", false],
      ["studio", "Studio Mic", false],
      ["usb", "Microphone 2", false],
    ]],
    ["a chosen device that is gone stays, disabled and marked", list, "gone", [
      ["__default__", "Default: Studio Mic", false],
      ["gone", "Unavailable", true],
      ["studio", "Studio Mic", false],
      ["usb", "Microphone 2", false],
    ]],
    ["no default device: the plain default entry; 'default' chosen is no missing device", [], "default", [["__default__", "System default", false]]],
  ])("%s", (_name, devices, current, expected) => {
    expect(deviceOptions(devices, current, texts).map((o) => [o.value, o.label, !!o.disabled])).toEqual(expected);
  });
});

type Events = { start: void; stop: void; data: Int8Array; error: Error };
class FakeCapture implements AudioCheckCapture {
  readonly emitter = new EventEmitter<Events>();
  started: unknown[] = [];
  stops = 0;
  start(mode: string, options: unknown) {
    this.started.push([mode, options]);
  }
  stop() {
    this.stops += 1;
    return Promise.resolve();
  }
}

function renderPanel(overrides: Partial<AudioCheckPanelProps> = {}) {
  const captures: FakeCapture[] = [];
  const props: AudioCheckPanelProps = {
    sourceMode: QuestionSource.QuestionSourceSystemVolume,
    onMicrophoneDeviceChange: vi.fn(),
    createCheck: (deps) =>
      new AudioCheck({
        ...deps,
        createCapture: () => {
          const capture = new FakeCapture();
          captures.push(capture);
          return capture;
        },
        createTone: () => ({ play: () => Promise.resolve(), onEnded: () => {}, stop: () => {} }),
      }),
    ...overrides,
  };
  const view = render(
    <TestProviders>
      <AudioCheckPanel {...props} />
    </TestProviders>,
  );
  const rerender = (next: Partial<AudioCheckPanelProps>) =>
    view.rerender(
      <TestProviders>
        <AudioCheckPanel {...props} {...next} />
      </TestProviders>,
    );
  return { ...view, props, captures, rerender };
}

const loud = new Int8Array(new Int16Array([3000, -3000, 3000, -3000]).buffer);

describe("AudioCheckPanel", () => {
  it("system mode has both rows with the header; microphone mode only the microphone", () => {
    const { rerender } = renderPanel();
    expect(screen.getByText("Audio Check")).toBeInTheDocument();
    expect(screen.getByText("Optional")).toBeInTheDocument();
    expect(screen.getByText("Check system audio and microphone")).toBeInTheDocument();
    expect(screen.getAllByRole("group").map((g) => g.getAttribute("aria-label"))).toEqual(["System Audio", "Microphone"]);
    // No system callback: no system picker.
    expect(screen.queryByRole("combobox", { name: "System audio" })).toBeNull();
    rerender({ sourceMode: QuestionSource.QuestionSourceMicrophone, showHeader: false });
    expect(screen.getAllByRole("group").map((g) => g.getAttribute("aria-label"))).toEqual(["Microphone"]);
    expect(screen.queryByText("Audio Check")).toBeNull();
  });

  it("a test runs from its button, shows the level and passes; stopping keeps the result", async () => {
    const user = userEvent.setup();
    const { captures } = renderPanel({ sourceMode: QuestionSource.QuestionSourceMicrophone });
    const row = screen.getByRole("group", { name: "Microphone" });
    await user.click(within(row).getByRole("button", { name: "Start assessment" }));
    expect(row).toHaveAttribute("data-status", "checking");
    expect(within(row).getByText("Listening…")).toBeInTheDocument();
    act(() => captures[0]!.emitter.emit("data", loud));
    expect(row).toHaveAttribute("data-status", "passed");
    expect(within(row).getByText("Sound detected")).toBeInTheDocument();
    expect(Number(within(row).getByRole("meter").getAttribute("aria-valuenow"))).toBeGreaterThan(0);
    await user.click(within(row).getByRole("button", { name: "Stop Test" }));
    expect(captures[0]!.stops).toBe(1);
    expect(row).toHaveAttribute("data-status", "passed");
    expect(within(row).getByRole("button", { name: "Start assessment" })).toBeInTheDocument();
  });

  it("a failed test shows the error's text", async () => {
    const user = userEvent.setup();
    const { captures } = renderPanel({ sourceMode: QuestionSource.QuestionSourceMicrophone });
    const row = screen.getByRole("group", { name: "Microphone" });
    await user.click(within(row).getByRole("button", { name: "Start assessment" }));
    act(() => captures[0]!.emitter.emit("error", new Error("Permission denied")));
    expect(row).toHaveAttribute("data-status", "failed");
    expect(within(row).getByText("Audio check failed")).toBeInTheDocument();
    expect(within(row).getByText("Permission denied")).toBeInTheDocument();
  });

  it("the picker shows the default entry for 'default', a gone device as unavailable, and choosing the default reports no identifier", async () => {
    const user = userEvent.setup();
    const { props, rerender } = renderPanel({ microphoneDeviceId: "default" });
    const picker = screen.getByRole("combobox", { name: "Microphone" });
    await waitFor(() => expect(within(picker).getAllByRole("option")).toHaveLength(3));
    expect(picker).toHaveValue("__default__");
    expect(within(picker).getAllByRole("option").map((o) => o.textContent)).toEqual(["System default: Studio Mic", "Studio Mic", "Microphone 2"]);
    await user.selectOptions(picker, "studio");
    expect(props.onMicrophoneDeviceChange).toHaveBeenLastCalledWith("studio");

    rerender({ microphoneDeviceId: "gone" });
    expect(picker).toHaveValue("gone");
    const gone = within(picker).getByRole("option", { name: "Selected device unavailable — choose another" });
    expect(gone).toBeDisabled();
    await user.selectOptions(picker, "__default__");
    expect(props.onMicrophoneDeviceChange).toHaveBeenLastCalledWith(undefined);
  });

  it("a new device resets the tests; autoStart starts its source; unmounting stops the test", async () => {
    const user = userEvent.setup();
    const { captures, rerender, unmount } = renderPanel({ sourceMode: QuestionSource.QuestionSourceMicrophone, microphoneDeviceId: "studio" });
    const row = screen.getByRole("group", { name: "Microphone" });
    await user.click(within(row).getByRole("button", { name: "Start assessment" }));
    expect(captures[0]!.started).toEqual([["user_media", { deviceId: "studio" }]]);
    act(() => captures[0]!.emitter.emit("data", loud));
    rerender({ microphoneDeviceId: "mic-3" });
    expect(captures[0]!.stops).toBe(1);
    expect(row).toHaveAttribute("data-status", "idle");
    expect(within(row).getByRole("meter")).toHaveAttribute("aria-valuenow", "0");

    rerender({ microphoneDeviceId: "mic-3", autoStart: "microphone" });
    expect(captures).toHaveLength(2);
    expect(captures[1]!.started).toEqual([["user_media", { deviceId: "mic-3" }]]);
    unmount();
    expect(captures[1]!.stops).toBe(1);
  });
});
