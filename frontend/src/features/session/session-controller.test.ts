import { afterEach, describe, expect, it, vi } from "vitest";
import { RecordStatus } from "@/services/service-enums";
import { audioPreferencesKey } from "./audio-preferences";
import { SessionController, type CaptureChannel, type RecognitionChannel } from "./session-controller";

function memoryStorage(initial: Record<string, string> = {}) {
  const data = new Map(Object.entries(initial));
  return { getItem: (k: string) => data.get(k) ?? null, setItem: (k: string, v: string) => void data.set(k, v), data };
}

function harness(options: { startFails?: boolean; switchStart?: () => Promise<void>; desktop?: boolean } = {}) {
  const log: string[] = [];
  let clock = 1_000_000;
  const capture = (name: string): CaptureChannel & { recording: boolean } => {
    const channel = {
      recording: false,
      startRecord: vi.fn((mode: string) => {
        log.push(`${name}.start:${mode}`);
        channel.recording = true;
      }),
      startRecordAndWait: vi.fn(async (mode: string) => {
        log.push(`${name}.startAndWait:${mode}`);
        await (options.switchStart ?? (() => Promise.resolve()))();
        channel.recording = true;
      }),
      stop: vi.fn(async () => {
        log.push(`${name}.stop`);
        channel.recording = false;
      }),
      flush: vi.fn(() => log.push(`${name}.flush`)),
      isRecording: () => channel.recording,
    };
    return channel;
  };
  const recognition = (name: string): RecognitionChannel & { sent: Int8Array[] } => {
    const channel = {
      sent: [] as Int8Array[],
      sendAudio: (chunk: Int8Array) => void channel.sent.push(chunk),
      stopTranscribe: vi.fn(async () => {
        await Promise.resolve();
        log.push(`${name}.finish`);
      }),
      preconnectTranscribe: vi.fn(() => log.push(`${name}.preconnect`)),
    };
    return channel;
  };
  const main = capture("main");
  const auxiliary = capture("aux");
  const mainRecognition = recognition("mainAsr");
  const auxiliaryRecognition = recognition("auxAsr");
  const notices: string[] = [];
  const storage = memoryStorage();
  let controller!: SessionController;
  let recordType = 1;
  const service = {
    start: vi.fn(async () => {
      log.push("POST start");
      if (options.startFails) throw new Error("start refused");
    }),
    finish: vi.fn(async () => void log.push("POST finish")),
    updateTime: vi.fn(async () => void log.push("GET update_time")),
    refetchRecord: vi.fn(async () => {
      if (service.start.mock.calls.length && !options.startFails) controller.setRecord(RecordStatus.RecordStatusInProgress, recordType);
    }),
  };
  const questions = { finalizeQuestion: vi.fn(() => log.push("finalize")), reset: vi.fn(), clearAuxiliaryAccumulator: vi.fn(() => log.push("clearAux")) };
  controller = new SessionController({
    recordId: 7,
    main,
    auxiliary,
    mainRecognition,
    auxiliaryRecognition,
    service,
    questions,
    meters: { reset: (source) => void log.push(source ? `meters.reset:${source}` : "meters.reset") },
    notify: (n) => notices.push(n.key),
    ...(options.desktop === undefined ? {} : { desktopRuntime: () => options.desktop! }),
    storage,
    now: () => clock,
  });
  return {
    controller, main, auxiliary, mainRecognition, auxiliaryRecognition, service, questions, notices, log, storage,
    advance: (ms: number) => void (clock += ms),
    setType: (type: number) => void (recordType = type),
  };
}

async function running(h: ReturnType<typeof harness>) {
  h.controller.setRecord(RecordStatus.RecordStatusReady, 1);
  await h.controller.startInterviewSession();
  await h.controller.onMainStarted();
  h.log.length = 0;
}

afterEach(() => vi.useRealTimers());

describe("starting", () => {
  it("sends POST /copilot/start once, after the main capture started, and the auxiliary capture after that", async () => {
    const h = harness();
    h.controller.setRecord(RecordStatus.RecordStatusReady, 1);
    await h.controller.startInterviewSession();
    expect(h.service.start).not.toHaveBeenCalled();
    h.controller.onMainData(new Int8Array(4)); // before the record started: dropped
    await Promise.all([h.controller.onMainStarted(), h.controller.onMainStarted(), h.controller.startSessionRecord()]);
    expect(h.service.start).toHaveBeenCalledTimes(1);
    // The meters start from zero with each capture start.
    expect(h.log.filter((l) => l !== "GET update_time")).toEqual(["meters.reset", "main.start:display_media", "POST start", "aux.start:user_media"]);
    expect(h.mainRecognition.sent).toHaveLength(0);
    h.controller.onMainData(new Int8Array(4));
    expect(h.mainRecognition.sent).toHaveLength(1);
    expect(h.controller.getSnapshot().status).toBe(RecordStatus.RecordStatusInProgress);
    // A later capture start (retry) never starts the record again.
    await h.controller.onMainStarted();
    expect(h.service.start).toHaveBeenCalledTimes(1);
  });

  it("a refused start toasts, stops both captures and leaves the record Ready", async () => {
    const h = harness({ startFails: true });
    h.controller.setRecord(RecordStatus.RecordStatusReady, 1);
    await h.controller.startInterviewSession();
    await h.controller.onMainStarted();
    expect(h.notices).toEqual(["start-failed"]);
    expect(h.log).toEqual(expect.arrayContaining(["main.stop", "aux.stop"]));
    expect(h.log).not.toContain("aux.start:user_media");
    expect(h.controller.getSnapshot()).toMatchObject({ status: RecordStatus.RecordStatusReady, started: false });
  });

  it("a written test starts the record from the button and captures nothing", async () => {
    const h = harness();
    h.setType(2);
    h.controller.setRecord(RecordStatus.RecordStatusReady, 2);
    await h.controller.startInterviewSession();
    expect(h.log).toEqual(["POST start"]);
  });

  it.each([
    ["outside the desktop host: the page explains, nothing is requested", false, [], ["desktop-client-required"]],
    ["inside the desktop host: the record starts", true, ["POST start"], []],
  ] as const)("a written test %s", async (_name, desktop, log, notices) => {
    const h = harness({ desktop });
    h.setType(2);
    h.controller.setRecord(RecordStatus.RecordStatusReady, 2);
    await h.controller.startInterviewSession();
    expect(h.log).toEqual(log);
    expect(h.notices).toEqual(notices);
  });

  it("polls update_time while an interview is In progress", async () => {
    vi.useFakeTimers();
    const h = harness();
    h.controller.setRecord(RecordStatus.RecordStatusInProgress, 1);
    expect(h.service.updateTime).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(60_000);
    expect(h.service.updateTime).toHaveBeenCalledTimes(3);
    h.controller.setRecord(RecordStatus.RecordStatusPause, 1);
    vi.advanceTimersByTime(60_000);
    expect(h.service.updateTime).toHaveBeenCalledTimes(3);
    h.controller.dispose();
  });
});

describe("pause guard", () => {
  it.each([
    { name: "second call within 300 ms", gaps: [0, 299], accepted: [true, false], paused: true },
    { name: "second call after 300 ms resumes", gaps: [0, 300], accepted: [true, true], paused: false },
    { name: "three calls, middle one too early", gaps: [0, 100, 250], accepted: [true, false, true], paused: false },
  ])("$name", async ({ gaps, accepted, paused }) => {
    const h = harness();
    await running(h);
    const results: boolean[] = [];
    for (const gap of gaps) {
      h.advance(gap);
      results.push(h.controller.togglePause());
      await vi.waitFor(() => expect(h.controller.getSnapshot().pausing).toBe(false));
    }
    expect(results).toEqual(accepted);
    expect(h.controller.getSnapshot().paused).toBe(paused);
  });

  it("pausing flushes, finishes both recognitions, then closes the merge-window question; audio is dropped while paused", async () => {
    const h = harness();
    await running(h);
    h.controller.togglePause();
    expect(h.controller.getSnapshot().pausing).toBe(true);
    expect(h.controller.togglePause()).toBe(false); // while the pause completes
    await vi.waitFor(() => expect(h.controller.getSnapshot().pausing).toBe(false));
    expect(h.log).toEqual(["main.flush", "aux.flush", "mainAsr.finish", "auxAsr.finish", "finalize"]);
    h.controller.onMainData(new Int8Array(2));
    h.controller.onAuxiliaryData(new Int8Array(2));
    expect(h.mainRecognition.sent.length + h.auxiliaryRecognition.sent.length).toBe(0);
    h.advance(400);
    h.controller.togglePause();
    expect(h.log.slice(-2)).toEqual(["mainAsr.preconnect", "auxAsr.preconnect"]);
    expect(h.service.start).toHaveBeenCalledTimes(1); // pause is local
  });

  it("is refused while a device switch runs", async () => {
    let release!: () => void;
    const h = harness({ switchStart: () => new Promise<void>((resolve) => (release = resolve)) });
    await running(h);
    const switching = h.controller.switchAudioDevice("microphone", "mic-2");
    await vi.waitFor(() => expect(h.auxiliary.startRecordAndWait).toHaveBeenCalled());
    expect(h.controller.togglePause()).toBe(false);
    release();
    await switching;
    expect(h.controller.togglePause()).toBe(true);
  });
});

describe("device switch", () => {
  it("switching the microphone in system mode keeps the main channel and empties the auxiliary accumulator", async () => {
    const h = harness();
    await running(h);
    await h.controller.switchAudioDevice("microphone", "mic-2");
    expect(h.log).toEqual(["aux.stop", "auxAsr.finish", "clearAux", "meters.reset:microphone", "aux.startAndWait:user_media", "auxAsr.preconnect"]);
    expect(h.notices).toEqual(["interview.audioDevices.switched"]);
    expect(JSON.parse(h.storage.data.get(audioPreferencesKey)!)).toMatchObject({ sourceMode: 1, microphoneDeviceId: "mic-2" });
  });

  it("switching the system device closes the open question before the new capture", async () => {
    const h = harness();
    await running(h);
    await h.controller.switchAudioDevice("system", "out-2");
    expect(h.log).toEqual(["main.stop", "mainAsr.finish", "finalize", "meters.reset:system", "main.startAndWait:display_media", "mainAsr.preconnect"]);
    expect(h.questions.finalizeQuestion).toHaveBeenCalledWith({ mainSwitch: true });
  });

  it("fails after 15 s when the new capture does not start and clears the switching state", async () => {
    vi.useFakeTimers();
    const h = harness({ switchStart: () => new Promise<void>(() => undefined) });
    await running(h);
    const switching = h.controller.switchAudioDevice("system", "out-2");
    const outcome = expect(switching).rejects.toThrow(/15000 ms/);
    await vi.advanceTimersByTimeAsync(15_000);
    await outcome;
    expect(h.controller.getSnapshot().switching).toBeNull();
    expect(h.notices).toEqual([]);
    h.controller.dispose();
  });

  it("the record leaving In progress aborts a switch and zeroes the meters", async () => {
    const h = harness({ switchStart: () => new Promise<void>(() => undefined) });
    await running(h);
    void h.controller.switchAudioDevice("system", "out-2");
    await vi.waitFor(() => expect(h.log).toContain("main.startAndWait:display_media"));
    h.controller.setRecord(RecordStatus.RecordStatusPause, 1);
    expect(h.log.at(-1)).toBe("meters.reset");
    expect(h.controller.getSnapshot().switching).toBeNull();
  });

  it.each([
    ["not In progress", RecordStatus.RecordStatusReady],
    ["paused by the service", RecordStatus.RecordStatusPause],
  ])("is ignored when the record is %s", async (_name, status) => {
    const h = harness();
    h.controller.setRecord(status, 1);
    await h.controller.switchAudioDevice("system", "x");
    expect(h.log).toEqual([]);
  });
});

describe("ending", () => {
  it("stops the captures, then finishes recognition, then sends POST /copilot/finish; once", async () => {
    const h = harness();
    await running(h);
    await Promise.all([h.controller.endInterviewSession(), h.controller.endInterviewSession()]);
    expect(h.log).toEqual(["main.stop", "aux.stop", "mainAsr.finish", "auxAsr.finish", "POST finish", "meters.reset"]);
    expect(h.controller.getSnapshot()).toMatchObject({ status: RecordStatus.RecordStatusFinish, finishing: false, locallyFinished: true });
    await h.controller.endInterviewSession();
    expect(h.service.finish).toHaveBeenCalledTimes(1);
  });

  it("a failed finish keeps the record In progress and can be retried", async () => {
    const h = harness();
    await running(h);
    h.service.finish.mockRejectedValueOnce(new Error("nope"));
    await expect(h.controller.endInterviewSession()).rejects.toThrow("nope");
    expect(h.controller.getSnapshot()).toMatchObject({ status: RecordStatus.RecordStatusInProgress, finishing: false });
    await h.controller.endInterviewSession();
    expect(h.controller.getSnapshot().status).toBe(RecordStatus.RecordStatusFinish);
  });

  it("a remote end stops captures and finishes recognition without a finish request", async () => {
    const h = harness();
    await running(h);
    const ended = vi.fn();
    await h.controller.endRemotely();
    expect(h.log).toEqual(["meters.reset", "main.stop", "aux.stop", "mainAsr.finish", "auxAsr.finish"]);
    expect(h.service.finish).not.toHaveBeenCalled();
    expect(h.controller.getSnapshot().status).toBe(RecordStatus.RecordStatusFinish);
    await h.controller.endInterviewSession();
    expect(h.service.finish).not.toHaveBeenCalled();
    expect(ended).not.toHaveBeenCalled();
  });
});

describe("stored preference", () => {
  it("reads the stored mode and devices once", () => {
    const storage = memoryStorage({ [audioPreferencesKey]: JSON.stringify({ sourceMode: 2, microphoneDeviceId: "m" }) });
    const h = harness();
    const c = new SessionController({ ...(h.controller as unknown as { deps: object }).deps, storage } as never);
    expect(c.getSnapshot()).toMatchObject({ sourceMode: 2, microphoneDeviceId: "m" });
  });
});
