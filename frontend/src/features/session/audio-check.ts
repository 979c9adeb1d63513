/**
 * `AudioCheck`: the optional pre-session test of each sound source, free of
 * React. Each test captures its source with a capture service of its own and
 * passes as soon as one chunk reaches `audioSignalThreshold`. The system test
 * also plays the test tone `testToneDelayMs` after it starts (and not before
 * its capture has started, so the tone is not played into a capture that is
 * not listening yet); when the tone ends the test stops. A test that has heard
 * nothing after `noSignalLimitMs` shows as failed but keeps listening, so a
 * later signal still passes it.
 *
 * Every timer, the tone and the capture belong to one run of a test: a run
 * that is stopped, restarted or disposed cancels its timers and its tone, and
 * late events of an old run are ignored, so nothing of an earlier test can
 * touch a later one. A tone that ends with no signal heard fails the test
 * at once with `toneNotHeard`; the test still listens for `toneTailMs`, the
 * time the tone's last sound may take to come back through the output
 * device, so a signal arriving then still passes it.
 */
import { uiKey } from "@/i18n";
import { SnapshotStore } from "@/lib/snapshot-store";
import type { CaptureMode, CaptureStartOptions } from "@/services/audio/audio-capture-service";
import { pcmLevel, smoothLevel } from "./audio-levels";

export type AudioCheckSource = "system" | "microphone";
export type AudioCheckStatus = "idle" | "checking" | "passed" | "failed";

/** The level of one chunk at which a test counts as passed. */
export const audioSignalThreshold = 0.04;
/** The select value that stands for the default device. */
export const defaultDeviceValue = "__default__";
export const noSignalLimitMs = 8000;
export const testToneDelayMs = 650;
/** How long after the tone's end the test still listens: its sound may still be on its way back. */
export const toneTailMs = 1000;

export interface SourceTest {
  status: AudioCheckStatus;
  level: number;
  message: string | null;
  /** The test is capturing now. */
  running: boolean;
}

export type AudioCheckSnapshot = Record<AudioCheckSource, SourceTest>;

/** What the check needs of a capture service (`AudioCaptureService` has it). */
export interface AudioCheckCapture {
  readonly emitter: {
    on(event: "start" | "stop", listener: () => void): void;
    on(event: "data", listener: (chunk: Int8Array) => void): void;
    on(event: "error", listener: (error: Error) => void): void;
  };
  start(mode: CaptureMode, options: CaptureStartOptions): void;
  stop(): Promise<void>;
}

/** The test tone, played once. */
export interface TestTone {
  /** Resolves once playing began; rejects when the tone cannot play. */
  play(): Promise<void>;
  onEnded(listener: () => void): void;
  stop(): void;
}

const noSignalKey = uiKey("interview.audioCheck.noSignalKeepListening");
const playFailedKey = uiKey("interview.audioCheck.systemAudioPlayFailed");
const toneNotHeardKey = uiKey("interview.audioCheck.toneNotHeard");
export type AudioCheckTextKey = typeof noSignalKey | typeof playFailedKey | typeof toneNotHeardKey;

export interface AudioCheckDependencies {
  createCapture(): AudioCheckCapture;
  createTone(): TestTone;
  /** A test's capture has started (the device list may have changed with the permission). */
  onCaptureStart?(): void;
  text(key: AudioCheckTextKey): string;
  /** The text of a capture error, with the failed text as its fallback. */
  errorText(error: unknown): string;
}

interface Run {
  source: AudioCheckSource;
  capture: AudioCheckCapture;
  timers: ReturnType<typeof setTimeout>[];
  tone: TestTone | null;
  captureStarted: boolean;
  toneDue: boolean;
  toneEnded: boolean;
  heard: boolean;
}

const idle: SourceTest = { status: "idle", level: 0, message: null, running: false };

/** A device identifier as the capture takes it: the default device is no identifier. */
export function captureDeviceId(deviceId: string | undefined): string | undefined {
  return deviceId === undefined || deviceId === "" || deviceId === "default" ? undefined : deviceId;
}

export class AudioCheck {
  private readonly store = new SnapshotStore<AudioCheckSnapshot>({ system: idle, microphone: idle });
  private readonly runs: Record<AudioCheckSource, Run | null> = { system: null, microphone: null };

  constructor(private readonly deps: AudioCheckDependencies) {}

  readonly subscribe = this.store.subscribe;
  readonly getSnapshot = this.store.getSnapshot;

  /** Starts (or restarts) the test of a source on the device (undefined: the default). */
  start(source: AudioCheckSource, deviceId?: string): void {
    this.endRun(source);
    const before = this.getSnapshot()[source];
    this.patch(source, { status: "checking", level: smoothLevel(before.level, 0), message: null, running: true });

    const run: Run = { source, capture: this.deps.createCapture(), timers: [], tone: null, captureStarted: false, toneDue: false, toneEnded: false, heard: false };
    this.runs[source] = run;
    const current = () => this.runs[source] === run;

    run.capture.emitter.on("start", () => {
      if (!current()) return;
      run.captureStarted = true;
      this.deps.onCaptureStart?.();
      if (run.toneDue) this.playTone(run);
    });
    run.capture.emitter.on("data", (chunk) => {
      if (!current()) return;
      const level = pcmLevel(chunk);
      const shown = smoothLevel(this.getSnapshot()[source].level, level);
      if (level >= audioSignalThreshold) {
        run.heard = true;
        this.patch(source, { status: "passed", level: shown, message: null });
        if (run.toneEnded) this.endRun(source);
      } else {
        this.patch(source, { level: shown });
      }
    });
    run.capture.emitter.on("error", (error) => {
      if (!current()) return;
      this.patch(source, { status: "failed", message: this.deps.errorText(error) });
      this.endRun(source);
    });
    // The capture ended by itself (the shared screen or the device went away).
    run.capture.emitter.on("stop", () => {
      if (current()) this.stop(source);
    });

    this.later(run, noSignalLimitMs, () => {
      if (!run.heard) this.patch(source, { status: "failed", message: this.deps.text(noSignalKey) });
    });
    if (source === "system") {
      this.later(run, testToneDelayMs, () => {
        run.toneDue = true;
        if (run.captureStarted) this.playTone(run);
      });
      run.capture.start("display_media", { includeSelfAudio: true, deviceId: captureDeviceId(deviceId) });
    } else {
      run.capture.start("user_media", { deviceId: captureDeviceId(deviceId) });
    }
  }

  /** Stops a source's test; its result stays, a test that had no result yet goes back to idle. */
  stop(source: AudioCheckSource): void {
    if (!this.runs[source]) return;
    this.endRun(source);
    if (this.getSnapshot()[source].status === "checking") this.patch(source, { status: "idle" });
  }

  toggle(source: AudioCheckSource, deviceId?: string): void {
    if (this.runs[source]) this.stop(source);
    else this.start(source, deviceId);
  }

  /** Stops both tests and forgets their results (a new mode or device). */
  reset(): void {
    this.endRun("system");
    this.endRun("microphone");
    this.store.set({ system: idle, microphone: idle });
  }

  /** Stops both tests (the panel goes away). */
  dispose(): void {
    this.endRun("system");
    this.endRun("microphone");
  }

  private playTone(run: Run): void {
    if (run.tone) return;
    const tone = this.deps.createTone();
    run.tone = tone;
    const current = () => this.runs[run.source] === run;
    tone.onEnded(() => {
      if (!current()) return;
      run.toneEnded = true;
      if (run.heard) {
        this.endRun(run.source);
        return;
      }
      // Nothing came back while the tone played: the test fails now, and
      // listens a little longer, since the tone's last sound may still be on
      // its way through the output device (a late signal still passes it).
      this.patch(run.source, { status: "failed", message: this.deps.text(toneNotHeardKey) });
      this.later(run, toneTailMs, () => this.endRun(run.source));
    });
    tone.play().catch(() => {
      if (current()) this.patch(run.source, { message: this.deps.text(playFailedKey) });
    });
  }

  private later(run: Run, ms: number, action: () => void): void {
    const timer = setTimeout(() => {
      if (this.runs[run.source] === run) action();
    }, ms);
    run.timers.push(timer);
  }

  /** Ends a run: its timers, its tone and its capture; what it showed stays. */
  private endRun(source: AudioCheckSource): void {
    const run = this.runs[source];
    if (!run) return;
    this.runs[source] = null;
    for (const timer of run.timers) clearTimeout(timer);
    run.timers = [];
    run.tone?.stop();
    void run.capture.stop().catch((error: unknown) => console.error("停止音频检测采集失败:", error));
    this.patch(source, { running: false });
  }

  private patch(source: AudioCheckSource, change: Partial<SourceTest>): void {
    this.store.update((all) => ({ ...all, [source]: { ...all[source], ...change } }));
  }
}
