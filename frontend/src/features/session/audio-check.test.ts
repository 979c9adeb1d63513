// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { CaptureMode, CaptureStartOptions } from "@/services/audio/audio-capture-service";
import { EventEmitter } from "@/services/audio/event-emitter";
import { AudioCheck, noSignalLimitMs, testToneDelayMs, toneTailMs, type AudioCheckCapture, type TestTone } from "./audio-check";

type Events = { start: void; stop: void; data: Int8Array; error: Error };

class FakeCapture implements AudioCheckCapture {
  readonly emitter = new EventEmitter<Events>();
  started: [CaptureMode, CaptureStartOptions][] = [];
  stops = 0;
  start(mode: CaptureMode, options: CaptureStartOptions) {
    this.started.push([mode, options]);
  }
  stop() {
    this.stops += 1;
    return Promise.resolve();
  }
}

class FakeTone implements TestTone {
  ended: (() => void) | null = null;
  plays = 0;
  stopped = false;
  constructor(private readonly result: Promise<void>) {}
  play() {
    this.plays += 1;
    return this.result;
  }
  onEnded(listener: () => void) {
    this.ended = listener;
  }
  stop() {
    this.stopped = true;
  }
}

/** A chunk of four equal samples: 2000 is far above the threshold, 8 (level about 0.025) below it. */
const chunk = (sample: number) => new Int8Array(new Int16Array([sample, sample, sample, sample]).buffer);
const loud = chunk(2000);
const quiet = chunk(8);

let captures: FakeCapture[];
let tones: FakeTone[];
let toneResult: () => Promise<void>;
let check: AudioCheck;

beforeEach(() => {
  vi.useFakeTimers();
  captures = [];
  tones = [];
  toneResult = () => Promise.resolve();
  check = new AudioCheck({
    createCapture: () => {
      const capture = new FakeCapture();
      captures.push(capture);
      return capture;
    },
    createTone: () => {
      const tone = new FakeTone(toneResult());
      tones.push(tone);
      return tone;
    },
    text: (key) => key,
    errorText: (error) => (error instanceof Error && error.message ? error.message : "interview.audioCheck.failed"),
  });
});
afterEach(() => {
  check.dispose();
  vi.useRealTimers();
});

const test = (source: "system" | "microphone") => check.getSnapshot()[source];

describe("AudioCheck, microphone", () => {
  it("captures the chosen microphone and passes at the first chunk that reaches the threshold", () => {
    check.start("microphone", "mic-2");
    expect(captures[0]!.started).toEqual([["user_media", { deviceId: "mic-2" }]]);
    expect(test("microphone")).toMatchObject({ status: "checking", running: true, message: null });
    captures[0]!.emitter.emit("start");
    captures[0]!.emitter.emit("data", quiet);
    expect(test("microphone").status).toBe("checking");
    expect(test("microphone").level).toBeGreaterThan(0);
    captures[0]!.emitter.emit("data", loud);
    expect(test("microphone")).toMatchObject({ status: "passed", running: true });
    // The microphone keeps listening until the user stops it; the result stays.
    check.stop("microphone");
    expect(test("microphone")).toMatchObject({ status: "passed", running: false });
    expect(captures[0]!.stops).toBe(1);
  });

  it("the default device ('default' too) is captured without an identifier", () => {
    check.start("microphone", "default");
    expect(captures[0]!.started[0]).toEqual(["user_media", { deviceId: undefined }]);
  });

  it("after the no-signal limit shows failed but keeps listening; a later signal passes and clears the message", () => {
    check.start("microphone");
    vi.advanceTimersByTime(noSignalLimitMs - 1);
    expect(test("microphone").status).toBe("checking");
    vi.advanceTimersByTime(1);
    expect(test("microphone")).toMatchObject({ status: "failed", message: "interview.audioCheck.noSignalKeepListening", running: true });
    captures[0]!.emitter.emit("data", loud);
    expect(test("microphone")).toMatchObject({ status: "passed", message: null });
  });

  it("a capture error fails the test with its text and stops it", () => {
    check.start("microphone");
    captures[0]!.emitter.emit("error", new Error("Permission denied"));
    expect(test("microphone")).toMatchObject({ status: "failed", message: "Permission denied", running: false });
    expect(captures[0]!.stops).toBe(1);
    // Its timers went with it.
    vi.advanceTimersByTime(noSignalLimitMs);
    expect(test("microphone").message).toBe("Permission denied");
  });

  it("restarting drops the old capture's late events and lets the shown level fall", () => {
    check.start("microphone");
    captures[0]!.emitter.emit("data", loud);
    const level = test("microphone").level;
    check.start("microphone");
    expect(captures[0]!.stops).toBe(1);
    expect(test("microphone")).toMatchObject({ status: "checking", message: null });
    expect(test("microphone").level).toBeCloseTo(level * 0.55, 9);
    captures[0]!.emitter.emit("data", loud);
    expect(test("microphone").status).toBe("checking");
  });

  it("stopped before any result goes back to idle; the old no-signal timer never fires", () => {
    check.start("microphone");
    check.stop("microphone");
    expect(test("microphone")).toMatchObject({ status: "idle", running: false });
    vi.advanceTimersByTime(noSignalLimitMs * 2);
    expect(test("microphone").status).toBe("idle");
  });

  it("a capture that ends by itself ends the test", () => {
    check.start("microphone");
    captures[0]!.emitter.emit("stop");
    expect(test("microphone")).toMatchObject({ status: "idle", running: false });
  });
});

describe("AudioCheck, system audio with the test tone", () => {
  it("captures the system source with its own sound and plays the tone after the delay", () => {
    check.start("system", "sink-7");
    expect(captures[0]!.started).toEqual([["display_media", { includeSelfAudio: true, deviceId: "sink-7" }]]);
    captures[0]!.emitter.emit("start");
    vi.advanceTimersByTime(testToneDelayMs - 1);
    expect(tones).toHaveLength(0);
    vi.advanceTimersByTime(1);
    expect(tones).toHaveLength(1);
    expect(tones[0]!.plays).toBe(1);
  });

  it("passes when the tone comes back and stops when the tone ends", () => {
    check.start("system");
    captures[0]!.emitter.emit("start");
    vi.advanceTimersByTime(testToneDelayMs);
    captures[0]!.emitter.emit("data", loud);
    expect(test("system")).toMatchObject({ status: "passed", running: true });
    tones[0]!.ended!();
    expect(test("system")).toMatchObject({ status: "passed", running: false });
    expect(captures[0]!.stops).toBe(1);
  });

  it("waits for its capture to start before it plays the tone", () => {
    check.start("system");
    vi.advanceTimersByTime(testToneDelayMs * 4);
    expect(tones).toHaveLength(0);
    captures[0]!.emitter.emit("start");
    expect(tones).toHaveLength(1);
  });

  it("a tone that ends with nothing heard fails the test at once, which stops once the tone's sound had time to come back", () => {
    check.start("system");
    captures[0]!.emitter.emit("start");
    vi.advanceTimersByTime(testToneDelayMs);
    captures[0]!.emitter.emit("data", quiet);
    tones[0]!.ended!();
    expect(test("system")).toMatchObject({ status: "failed", message: "interview.audioCheck.toneNotHeard", running: true });
    vi.advanceTimersByTime(toneTailMs - 1);
    expect(captures[0]!.stops).toBe(0);
    vi.advanceTimersByTime(1);
    expect(test("system")).toMatchObject({ status: "failed", message: "interview.audioCheck.toneNotHeard", running: false });
    expect(captures[0]!.stops).toBe(1);
    // Its no-signal timer went with it.
    vi.advanceTimersByTime(noSignalLimitMs);
    expect(test("system").message).toBe("interview.audioCheck.toneNotHeard");
  });

  it("the tone's sound arriving just after its end turns the failure into a pass and stops the test", () => {
    check.start("system");
    captures[0]!.emitter.emit("start");
    vi.advanceTimersByTime(testToneDelayMs);
    tones[0]!.ended!();
    expect(test("system").status).toBe("failed");
    vi.advanceTimersByTime(toneTailMs - 1);
    captures[0]!.emitter.emit("data", loud);
    expect(test("system")).toMatchObject({ status: "passed", running: false, message: null });
    vi.advanceTimersByTime(toneTailMs);
    expect(test("system").status).toBe("passed");
  });

  it("a tone that cannot play says so and the test goes on listening", async () => {
    toneResult = () => Promise.reject(new Error("NotAllowedError"));
    check.start("system");
    captures[0]!.emitter.emit("start");
    vi.advanceTimersByTime(testToneDelayMs);
    await vi.advanceTimersByTimeAsync(0);
    expect(test("system")).toMatchObject({ status: "checking", message: "interview.audioCheck.systemAudioPlayFailed", running: true });
    captures[0]!.emitter.emit("data", loud);
    expect(test("system")).toMatchObject({ status: "passed", message: null, running: true });
  });

  it("stopped within the delay, the test's tone never plays, not even into the next test", () => {
    check.start("system");
    captures[0]!.emitter.emit("start");
    vi.advanceTimersByTime(testToneDelayMs - 100);
    check.stop("system");
    vi.advanceTimersByTime(testToneDelayMs);
    expect(tones).toHaveLength(0);

    check.start("system");
    captures[1]!.emitter.emit("start");
    vi.advanceTimersByTime(testToneDelayMs - 1);
    expect(tones).toHaveLength(0);
    vi.advanceTimersByTime(1);
    expect(tones).toHaveLength(1);
  });

  it("restarted while its tone plays, the old tone is stopped and its end does not stop the new test", () => {
    check.start("system");
    captures[0]!.emitter.emit("start");
    vi.advanceTimersByTime(testToneDelayMs);
    const old = tones[0]!;
    check.start("system");
    expect(old.stopped).toBe(true);
    old.ended!();
    vi.advanceTimersByTime(toneTailMs);
    expect(test("system")).toMatchObject({ status: "checking", running: true });
    expect(captures[1]!.stops).toBe(0);
  });

  it("reset stops both tests and forgets their results; dispose stops them", () => {
    check.start("system");
    check.start("microphone");
    captures[1]!.emitter.emit("data", loud);
    check.reset();
    expect(check.getSnapshot()).toEqual({
      system: { status: "idle", level: 0, message: null, running: false },
      microphone: { status: "idle", level: 0, message: null, running: false },
    });
    expect(captures.map((c) => c.stops)).toEqual([1, 1]);
    vi.advanceTimersByTime(noSignalLimitMs);
    expect(tones).toHaveLength(0);
    check.start("microphone");
    check.dispose();
    expect(captures[2]!.stops).toBe(1);
  });

  it("the two sources are tested independently", () => {
    check.start("system");
    check.start("microphone");
    captures[1]!.emitter.emit("data", loud);
    expect(test("microphone").status).toBe("passed");
    expect(test("system").status).toBe("checking");
    check.stop("microphone");
    expect(test("system").running).toBe(true);
  });
});
