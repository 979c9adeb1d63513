// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeHost, type FakeHost } from "@/native/testing/fake-host";
import { ClientError } from "@/services/error-messages";
import { AudioCaptureService, audioContextResumeTimeoutMs, nativeAudioChunkBytes, prepareAudioContext, type CaptureMode, type CaptureStartOptions } from "./audio-capture-service";
import { SpareAudioContexts } from "./spare-audio-context";
import { fakeBrowser, FakeStream, FakeTrack, recordEvents, until, type FakeBrowser, type RecordedEvent } from "./testing/browser-fakes";

type StartArgs = { source: string; includeSelfAudio: boolean; deviceId: string | null; captureId: string };

let host: FakeHost;
let browser: FakeBrowser;

function desktopHost(): FakeHost {
  const fake = installFakeHost("linux");
  fake.handle("start_audio_capture", () => null);
  fake.handle("stop_audio_capture", () => null);
  return fake;
}

function lastStart(): StartArgs {
  const call = host.calls.filter((c) => c.command === "start_audio_capture").at(-1);
  if (!call) throw new Error("start_audio_capture was not invoked");
  return call.args as unknown as StartArgs;
}

function bytes(count: number, from = 0): number[] {
  // Signed byte values as the host sends them.
  return Array.from({ length: count }, (_, i) => (((from + i) % 256) + 256) % 256).map((v) => (v > 127 ? v - 256 : v));
}

function dataEvents(events: RecordedEvent[]): Int8Array[] {
  return events.filter((e) => e.type === "data").map((e) => e.payload as Int8Array);
}

async function startNative(service: AudioCaptureService, events: RecordedEvent[], mode: CaptureMode = "display_media", options: CaptureStartOptions = {}) {
  service.start(mode, options);
  await until(() => events.some((e) => e.type === "start"));
  return lastStart();
}

beforeEach(() => {
  browser = fakeBrowser();
});

afterEach(() => {
  host?.uninstall();
});

describe("AudioCaptureService in the desktop host", () => {
  beforeEach(() => {
    host = desktopHost();
  });

  it.each([
    { mode: "display_media", options: { deviceId: "sink-1.monitor" }, source: "system", deviceId: "sink-1.monitor" },
    { mode: "display_media", options: {}, source: "system", deviceId: null },
    { mode: "display_media", options: { deviceId: "", includeSelfAudio: true }, source: "system", deviceId: null, includeSelfAudio: true },
    { mode: "user_media", options: {}, source: "microphone", deviceId: null },
  ] as const)("$mode with $options captures natively from $source", async ({ mode, options, source, deviceId, ...rest }) => {
    const service = new AudioCaptureService(browser.environment);
    const events = recordEvents(service);
    const args = await startNative(service, events, mode, options);
    expect(args).toEqual({ source, includeSelfAudio: "includeSelfAudio" in rest, deviceId, captureId: expect.any(String) });
    expect(args.captureId).not.toBe("");
    expect(browser.getUserMedia).not.toHaveBeenCalled();
    expect(browser.getDisplayMedia).not.toHaveBeenCalled();
  });

  it("captures a chosen microphone through the browser, also in the desktop host", async () => {
    const service = new AudioCaptureService(browser.environment);
    const events = recordEvents(service);
    service.start("user_media", { deviceId: "mic-42" });
    await until(() => events.some((e) => e.type === "start"));
    expect(host.calls.map((c) => c.command)).not.toContain("start_audio_capture");
    expect(browser.getUserMedia).toHaveBeenCalledWith({ video: false, audio: { sampleRate: 16000, deviceId: { exact: "mic-42" } } });
  });

  it("subscribes to both events before it invokes start_audio_capture", async () => {
    const seen: number[][] = [];
    host.handle("start_audio_capture", () => {
      seen.push([host.listenerCount("native-audio-data"), host.listenerCount("native-audio-error")]);
      return null;
    });
    const service = new AudioCaptureService(browser.environment);
    await startNative(service, recordEvents(service));
    expect(seen).toEqual([[1, 1]]);
  });

  it("re-chunks native data into exactly 6,400-byte chunks in order; stop releases the rest before \"stop\"", async () => {
    const service = new AudioCaptureService(browser.environment);
    const events = recordEvents(service);
    const { captureId } = await startNative(service, events);
    // 10,000 bytes in uneven packets (the host sends one event per capture packet).
    let sent = 0;
    for (const size of [1, 3199, 0, 2500, 4300]) {
      host.emit("native-audio-data", { source: "system", data: bytes(size, sent), captureId });
      sent += size;
    }
    expect(dataEvents(events).map((c) => c.length)).toEqual([nativeAudioChunkBytes]);
    await service.stop();
    expect(events.map((e) => e.type)).toEqual(["start", "data", "data", "stop"]);
    const chunks = dataEvents(events);
    expect(chunks.map((c) => c.length)).toEqual([6400, 3600]);
    expect(chunks.every((c) => c instanceof Int8Array)).toBe(true);
    expect([...chunks[0]!, ...chunks[1]!]).toEqual(bytes(10000));
  });

  it("keeps the signed byte values' bits and copies what it queues", async () => {
    const service = new AudioCaptureService(browser.environment);
    const events = recordEvents(service);
    const { captureId } = await startNative(service, events);
    const data = [-128, 127, -1, 0, 1];
    host.emit("native-audio-data", { source: "system", data, captureId });
    data.fill(9);
    service.flush();
    expect(Array.from(dataEvents(events)[0]!)).toEqual([-128, 127, -1, 0, 1]);
    expect(new Uint8Array(dataEvents(events)[0]!.buffer).slice(0, 3)).toEqual(new Uint8Array([0x80, 0x7f, 0xff]));
  });

  it("flush releases the queued bytes at once as one shorter chunk, and nothing when the queue is empty", async () => {
    const service = new AudioCaptureService(browser.environment);
    const events = recordEvents(service);
    const { captureId } = await startNative(service, events);
    host.emit("native-audio-data", { source: "system", data: bytes(7000), captureId });
    service.flush();
    service.flush();
    host.emit("native-audio-data", { source: "system", data: bytes(6400), captureId });
    expect(dataEvents(events).map((c) => c.length)).toEqual([6400, 600, 6400]);
  });

  it("ignores events of another capture identifier, another source, an empty packet and events after stop", async () => {
    const service = new AudioCaptureService(browser.environment);
    const events = recordEvents(service);
    const { captureId } = await startNative(service, events);
    host.emit("native-audio-data", { source: "system", data: bytes(6400), captureId: "someone-else" });
    host.emit("native-audio-data", { source: "microphone", data: bytes(6400), captureId });
    host.emit("native-audio-data", { source: "system", data: [], captureId });
    host.emit("native-audio-error", { source: "system", message: "boom", captureId: "someone-else" });
    expect(events.map((e) => e.type)).toEqual(["start"]);
    await service.stop();
    host.emit("native-audio-data", { source: "system", data: bytes(6400), captureId });
    host.emit("native-audio-error", { source: "system", message: "late", captureId });
    expect(events.map((e) => e.type)).toEqual(["start", "stop"]);
  });

  it("stop invokes stop_audio_capture with the source and identifier, unsubscribes, and a second stop emits nothing", async () => {
    const service = new AudioCaptureService(browser.environment);
    const events = recordEvents(service);
    const { captureId } = await startNative(service, events, "user_media");
    const first = service.stop();
    const second = service.stop();
    expect(second).toBe(first);
    await first;
    await service.stop();
    expect(host.calls.filter((c) => c.command === "stop_audio_capture").map((c) => c.args)).toEqual([{ source: "microphone", captureId }]);
    expect([host.listenerCount("native-audio-data"), host.listenerCount("native-audio-error")]).toEqual([0, 0]);
    expect(events.map((e) => e.type)).toEqual(["start", "stop"]);
  });

  it("a failing stop_audio_capture is logged and the clean-up still happens", async () => {
    host.handle("stop_audio_capture", () => {
      throw "Audio capture is not running";
    });
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    const service = new AudioCaptureService(browser.environment);
    const events = recordEvents(service);
    await startNative(service, events);
    await expect(service.stop()).resolves.toBeUndefined();
    expect(host.listenerCount("native-audio-data")).toBe(0);
    expect(logged).toHaveBeenCalledWith(expect.any(String), "Audio capture is not running");
  });

  it.each([
    { message: "Failed to open capture device: gone", expected: "Failed to open capture device: gone", key: undefined },
    { message: "", expected: "system audio capture failed", key: "error.client.audioCaptureFailed" },
  ])("a native error ($expected) emits error, then the queued bytes, then stop", async ({ message, expected, key }) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const service = new AudioCaptureService(browser.environment);
    const events = recordEvents(service);
    const { captureId } = await startNative(service, events);
    host.emit("native-audio-data", { source: "system", data: bytes(100), captureId });
    host.emit("native-audio-error", { source: "system", message, captureId });
    await until(() => host.calls.some((c) => c.command === "stop_audio_capture"));
    expect(events.map((e) => e.type)).toEqual(["start", "error", "data", "stop"]);
    const error = events[1]!.payload as Error;
    expect(error.message).toBe(expected);
    expect((error as ClientError).i18nKey).toBe(key);
    expect(key === undefined || error instanceof ClientError).toBe(true);
    expect(dataEvents(events)[0]!.length).toBe(100);
  });

  it("a failing start_audio_capture is logged and emitted as one error; the service stays active until stop", async () => {
    host.handle("start_audio_capture", () => {
      throw "Failed to initialize audio client: no device";
    });
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    const service = new AudioCaptureService(browser.environment);
    const events = recordEvents(service);
    service.start("display_media");
    await until(() => events.length > 0);
    expect(events).toEqual([{ type: "error", payload: new Error("Failed to initialize audio client: no device") }]);
    expect(logged).toHaveBeenCalledWith("启动原生系统音频捕获失败:", "Failed to initialize audio client: no device");
    expect(host.listenerCount("native-audio-data")).toBe(0);
    expect(browser.getDisplayMedia).not.toHaveBeenCalled();
    await service.stop();
    expect(events.map((e) => e.type)).toEqual(["error", "stop"]);
    expect(host.calls.map((c) => c.command)).not.toContain("stop_audio_capture");
  });

  it("a stop while start_audio_capture runs stops that capture, unsubscribes and never emits start", async () => {
    let answer!: () => void;
    host.handle("start_audio_capture", () => new Promise<null>((resolve) => (answer = () => resolve(null))));
    const service = new AudioCaptureService(browser.environment);
    const events = recordEvents(service);
    service.start("display_media");
    await until(() => host.calls.some((c) => c.command === "start_audio_capture"));
    const stopped = service.stop();
    answer();
    await stopped;
    await until(() => host.calls.some((c) => c.command === "stop_audio_capture"));
    const { captureId } = lastStart();
    expect(host.calls.filter((c) => c.command === "stop_audio_capture").map((c) => c.args)).toEqual([{ source: "system", captureId }]);
    expect(host.listenerCount("native-audio-data")).toBe(0);
    expect(events.map((e) => e.type)).toEqual(["stop"]);
  });

  it("starting again stops the running capture first; the old capture's data is dropped and the queue starts empty", async () => {
    const service = new AudioCaptureService(browser.environment);
    const events = recordEvents(service);
    const first = await startNative(service, events);
    host.emit("native-audio-data", { source: "system", data: bytes(1000), captureId: first.captureId });
    service.start("user_media");
    await until(() => events.filter((e) => e.type === "start").length === 2);
    const second = lastStart();
    expect(second.captureId).not.toBe(first.captureId);
    expect(events.map((e) => e.type)).toEqual(["start", "data", "stop", "start"]);
    host.emit("native-audio-data", { source: "system", data: bytes(6400), captureId: first.captureId });
    host.emit("native-audio-data", { source: "microphone", data: bytes(6400), captureId: second.captureId });
    expect(dataEvents(events).map((c) => c.length)).toEqual([1000, 6400]);
    expect(host.listenerCount("native-audio-data")).toBe(1);
  });
});

describe("AudioCaptureService in a browser", () => {
  it.each([
    { mode: "display_media", options: { deviceId: "ignored" }, method: "getDisplayMedia", constraints: { video: true, audio: { sampleRate: 16000 } } },
    { mode: "user_media", options: {}, method: "getUserMedia", constraints: { video: false, audio: { sampleRate: 16000 } } },
    { mode: "user_media", options: { deviceId: "mic-7" }, method: "getUserMedia", constraints: { video: false, audio: { sampleRate: 16000, deviceId: { exact: "mic-7" } } } },
  ] as const)("$mode $options asks $method and runs the worklet graph silently", async ({ mode, options, method, constraints }) => {
    const service = new AudioCaptureService(browser.environment);
    const events = recordEvents(service);
    service.start(mode, options);
    await until(() => events.length > 0);
    expect(events.map((e) => e.type)).toEqual(["start"]);
    expect(browser[method]).toHaveBeenCalledWith(constraints);
    const context = browser.contexts[0]!;
    expect(context.options).toEqual({ sampleRate: 16000 });
    expect(context.audioWorklet.addModule).toHaveBeenCalledWith("/assets/audio-worklet-test.js");
    const node = browser.nodes[0]!;
    expect([node.name, node.options]).toEqual(["my-processor", { numberOfInputs: 1, numberOfOutputs: 1, channelCount: 1 }]);
    // source → node → gain 0 → destination
    expect(context.sources[0]!.connect).toHaveBeenCalledWith(node);
    expect(node.connect).toHaveBeenCalledWith(context.gains[0]);
    expect(context.gains[0]!.gain.value).toBe(0);
    expect(context.gains[0]!.connect).toHaveBeenCalledWith(context.destination);
    expect(browser.streamsBuilt).toHaveLength(1);
    expect(browser.streamsBuilt[0]).toHaveLength(1);
  });

  it("emits each worklet message's audioData unchanged, and none after stop; stop ends tracks, context and node", async () => {
    const service = new AudioCaptureService(browser.environment);
    const events = recordEvents(service);
    service.start("user_media");
    await until(() => events.length > 0);
    const node = browser.nodes[0]!;
    const audioData = new Int8Array(6400);
    node.post({ audioData, sampleCount: 25, bitCount: 25 });
    expect(dataEvents(events)[0]).toBe(audioData);
    const stopped = service.stop();
    node.post({ audioData: new Int8Array(6400), sampleCount: 50, bitCount: 50 });
    await stopped;
    expect(events.map((e) => e.type)).toEqual(["start", "data", "stop"]);
    const stream = (await browser.getUserMedia.mock.results[0]!.value) as FakeStream;
    expect(stream.tracks.every((t) => t.stop.mock.calls.length === 1)).toBe(true);
    expect(browser.contexts[0]!.close).toHaveBeenCalledTimes(1);
    expect(node.disconnect).toHaveBeenCalledTimes(1);
  });

  it("stops when the audio track ends (the user stopped sharing)", async () => {
    const track = new FakeTrack("audio");
    browser = fakeBrowser({ stream: () => new FakeStream([new FakeTrack("video"), track]) });
    const service = new AudioCaptureService(browser.environment);
    const events = recordEvents(service);
    service.start("display_media");
    await until(() => events.length > 0);
    track.end();
    await until(() => events.length > 1);
    expect(events.map((e) => e.type)).toEqual(["start", "stop"]);
    expect(browser.contexts[0]!.close).toHaveBeenCalled();
  });

  it("falls back to the default rate when the context refuses 16 kHz", async () => {
    browser.refuseRateOnce();
    const service = new AudioCaptureService(browser.environment);
    const events = recordEvents(service);
    service.start("user_media");
    await until(() => events.length > 0);
    expect(events.map((e) => e.type)).toEqual(["start"]);
    expect(browser.contexts.map((c) => c.options)).toEqual([undefined]);
  });

  it("without getDisplayMedia emits one error naming navigator.mediaDevices.getDisplayMedia", async () => {
    browser = fakeBrowser({ withoutDisplayMedia: true });
    const service = new AudioCaptureService(browser.environment);
    const events = recordEvents(service);
    service.start("display_media");
    await until(() => events.length > 0);
    await new Promise((resolve) => setTimeout(resolve, 5));
    expect(events).toEqual([
      { type: "error", payload: new Error("navigator.mediaDevices.getDisplayMedia 不可用。请确保应用有访问媒体设备的权限。") },
    ]);
  });

  it("a shared screen without an audio track fails with a clear error instead of capturing silence", async () => {
    const video = new FakeTrack("video");
    browser = fakeBrowser({ stream: () => new FakeStream([video]) });
    vi.spyOn(console, "error").mockImplementation(() => {});
    const service = new AudioCaptureService(browser.environment);
    const events = recordEvents(service);
    service.start("display_media");
    await until(() => events.length > 0);
    expect(events.map((e) => e.type)).toEqual(["error"]);
    const error = events[0]!.payload as ClientError;
    expect(error).toBeInstanceOf(ClientError);
    expect(error.i18nKey).toBe("error.client.displayAudioMissing");
    expect(video.stop).toHaveBeenCalled();
    // The graph made ready meanwhile is closed again.
    await until(() => browser.contexts.every((c) => c.close.mock.calls.length === 1));
    expect(browser.nodes).toHaveLength(0);
  });

  it("passes the user's refusal on as the error", async () => {
    const refusal = new DOMException("Permission denied", "NotAllowedError");
    browser.getUserMedia.mockRejectedValueOnce(refusal);
    vi.spyOn(console, "error").mockImplementation(() => {});
    const service = new AudioCaptureService(browser.environment);
    const events = recordEvents(service);
    service.start("user_media");
    await until(() => events.length > 0);
    expect(events).toEqual([{ type: "error", payload: refusal }]);
    await service.stop();
    expect(events.map((e) => e.type)).toEqual(["error", "stop"]);
  });

  /** Starts a microphone capture whose stream the test hands over itself (`deliver`), once it was asked for. */
  async function startWithStreamHeldBack() {
    let deliver!: (stream: FakeStream) => void;
    browser.getUserMedia.mockImplementationOnce(() => new Promise((resolve) => (deliver = resolve)));
    const service = new AudioCaptureService(browser.environment);
    const events = recordEvents(service);
    service.start("user_media");
    await until(() => browser.getUserMedia.mock.calls.length === 1);
    return { service, events, deliver };
  }

  it("loads the worklet while the stream is asked for, so the capture's first moments reach it", async () => {
    const { service, events, deliver } = await startWithStreamHeldBack();
    expect(browser.contexts).toHaveLength(1);
    expect(browser.contexts[0]!.audioWorklet.addModule).toHaveBeenCalled();
    deliver(new FakeStream([new FakeTrack("audio")]));
    await until(() => events.some((e) => e.type === "start"));
    expect(browser.contexts).toHaveLength(1);
    await service.stop();
  });

  it("a stream that arrives after stop is ended at once and nothing is set up", async () => {
    const { service, events, deliver } = await startWithStreamHeldBack();
    await service.stop();
    const stream = new FakeStream([new FakeTrack("audio")]);
    deliver(stream);
    await until(() => stream.tracks[0]!.stop.mock.calls.length === 1);
    // The graph made ready while the stream was on its way is closed, and nothing else is set up.
    await until(() => browser.contexts.every((c) => c.close.mock.calls.length === 1));
    expect(browser.nodes).toHaveLength(0);
    expect(events.map((e) => e.type)).toEqual(["stop"]);
  });

  it("a suspended audio context is resumed before start", async () => {
    browser.onContext = (context) => {
      context.state = "suspended";
    };
    const service = new AudioCaptureService(browser.environment);
    const events = recordEvents(service);
    service.start("user_media");
    await until(() => events.length > 0);
    expect(browser.contexts[0]!.resume).toHaveBeenCalledTimes(1);
    expect(events.map((e) => e.type)).toEqual(["start"]);
  });

  it("a context that will not resume is reported, not left silent", async () => {
    vi.useFakeTimers();
    try {
      browser.onContext = (context) => {
        context.state = "suspended";
        context.resume = vi.fn(() => new Promise<void>(() => {}));
      };
      vi.spyOn(console, "error").mockImplementation(() => {});
      const service = new AudioCaptureService(browser.environment);
      const events = recordEvents(service);
      service.start("user_media");
      await vi.advanceTimersByTimeAsync(0);
      expect(browser.contexts[0]?.resume).toHaveBeenCalled();
      await vi.advanceTimersByTimeAsync(audioContextResumeTimeoutMs - 1);
      expect(events).toEqual([]);
      await vi.advanceTimersByTimeAsync(1);
      expect(events.map((e) => e.type)).toEqual(["error"]);
      expect((events[0]!.payload as ClientError).i18nKey).toBe("error.client.audioContextSuspended");
      await service.stop();
      expect(browser.contexts[0]!.close).toHaveBeenCalled();
      expect(events.map((e) => e.type)).toEqual(["error", "stop"]);
    } finally {
      vi.useRealTimers();
    }
  });

  it("a worklet module that fails to load is reported and its context closed", async () => {
    browser.onContext = (context) => {
      context.audioWorklet.addModule.mockRejectedValueOnce(new DOMException("Unable to load a worklet's module.", "AbortError"));
    };
    vi.spyOn(console, "error").mockImplementation(() => {});
    const service = new AudioCaptureService(browser.environment);
    const events = recordEvents(service);
    service.start("user_media");
    await until(() => events.length > 0);
    expect(events.map((e) => [e.type, (e.payload as Error).message])).toEqual([["error", "Unable to load a worklet's module."]]);
    await until(() => browser.contexts[0]!.close.mock.calls.length === 1);
  });
});

describe("AudioCaptureService with a spare context", () => {
  beforeEach(() => {
    host = desktopHost();
  });

  it("a chosen microphone runs in the warmed context, which stop gives back suspended and clean for the next capture", async () => {
    const spares = new SpareAudioContexts(() => prepareAudioContext(browser.environment));
    const environment = { ...browser.environment, spares };
    spares.warm();
    await until(() => browser.contexts[0]?.state === "suspended");
    const context = browser.contexts[0]!;

    const service = new AudioCaptureService(environment);
    const events = recordEvents(service);
    service.start("user_media", { deviceId: "mic-7" });
    await until(() => events.length > 0);
    expect(events.map((e) => e.type)).toEqual(["start"]);
    expect(browser.contexts).toHaveLength(1);
    expect(context.state).toBe("running");
    expect(context.audioWorklet.addModule).toHaveBeenCalledTimes(1);

    // A switch to another microphone: the same context, suspended between the two, never closed.
    service.start("user_media", { deviceId: "mic-8" });
    await until(() => events.length === 3);
    expect(events.map((e) => e.type)).toEqual(["start", "stop", "start"]);
    expect(context.suspend).toHaveBeenCalledTimes(2);
    expect(context.sources[0]!.disconnect).toHaveBeenCalledTimes(1);
    expect(context.gains[0]!.disconnect).toHaveBeenCalledTimes(1);
    expect(browser.nodes[0]!.disconnect).toHaveBeenCalledTimes(1);
    expect(context.sources[1]!.connect).toHaveBeenCalledWith(browser.nodes[1]);
    expect(browser.contexts).toHaveLength(1);
    expect(context.state).toBe("running");

    await service.stop();
    expect(context.state).toBe("suspended");
    spares.release();
    await until(() => context.close.mock.calls.length === 1);
  });
});
