/**
 * The live session's lifecycle, free of React: record status, the single start
 * request, the two capture channels and their recognition sessions, local pause,
 * device switches, status polling and the end sequence. The page feeds it
 * capture and record events and renders its snapshot.
 */
import { SnapshotStore } from "@/lib/snapshot-store";
import { captureStartTimeoutMs } from "@/services/audio/start-capture-and-wait";
import { InterviewType, QuestionSource, RecordStatus } from "@/services/service-enums";
import { readAudioPreferences, writeAudioPreferences } from "./audio-preferences";
import type { AudioSource, QuestionSourceMode } from "./audio-source";

/** The statuses a session record shows on the live page. */
export type RecordStatusValue =
  | typeof RecordStatus.RecordStatusInProgress
  | typeof RecordStatus.RecordStatusFinish
  | typeof RecordStatus.RecordStatusReady
  | typeof RecordStatus.RecordStatusPause;

const { QuestionSourceSystemVolume, QuestionSourceMicrophone } = QuestionSource;

export type CaptureModeName = "display_media" | "user_media";

export const pauseDebounceMs = 300;
export const statusPollMs = 30_000;
export const deviceSwitchTimeoutMs = captureStartTimeoutMs;

export interface CaptureChannel {
  startRecord(mode: CaptureModeName, options: { deviceId?: string }): void;
  startRecordAndWait(mode: CaptureModeName, options: { deviceId?: string }, signal: AbortSignal): Promise<void>;
  stop(): Promise<void>;
  flush(): void;
  isRecording(): boolean;
}

export interface RecognitionChannel {
  sendAudio(chunk: Int8Array): void;
  stopTranscribe(): Promise<void> | undefined;
  preconnectTranscribe(): void;
}

/** What the page's question detection offers the lifecycle (absent: nothing to close). */
export interface SessionQuestionHooks {
  /** Closes the question whose merge window is open (`mainSwitch`: else the open question). */
  finalizeQuestion(options?: { mainSwitch?: boolean }): void;
  reset(): void;
  clearAuxiliaryAccumulator(): void;
}

/** The page's level meters (absent: none to reset). */
export interface SessionMeters {
  /** Zeroes one source's level, or both without a source. */
  reset(source?: AudioSource): void;
}

export interface SessionServiceCalls {
  start(recordId: number): Promise<void>;
  finish(recordId: number): Promise<void>;
  updateTime(recordId: number): Promise<void>;
  refetchRecord(): Promise<void>;
}

export type SessionNotice =
  | { kind: "error"; key: "interview.audioDevices.captureFailed"; message: string }
  | { kind: "error"; key: "start-failed"; error: unknown }
  | { kind: "warning"; key: "interview.auxAudioStreamFailed" }
  /** A written test was started outside the desktop host: the page explains that it needs the client. */
  | { kind: "info"; key: "desktop-client-required" }
  | { kind: "success"; key: "interview.audioDevices.switched" };

export interface SessionControllerDependencies {
  recordId: number;
  main: CaptureChannel;
  auxiliary: CaptureChannel;
  mainRecognition: RecognitionChannel;
  auxiliaryRecognition: RecognitionChannel;
  service: SessionServiceCalls;
  questions?: SessionQuestionHooks;
  meters?: SessionMeters;
  notify?: (notice: SessionNotice) => void;
  /** Whether the page runs inside the desktop host (written tests need it); default true. */
  desktopRuntime?: () => boolean;
  /** Hook for the parts bound to In progress (screenshot gate, sync connection). */
  onRecordEnded?: (how: "local" | "remote") => void;
  storage?: Pick<Storage, "getItem" | "setItem"> | null;
  now?: () => number;
  switchTimeoutMs?: number;
}

export interface SessionSnapshot {
  status: RecordStatusValue | null;
  isWrittenTest: boolean;
  started: boolean;
  starting: boolean;
  paused: boolean;
  pausing: boolean;
  switching: AudioSource | null;
  finishing: boolean;
  locallyFinished: boolean;
  sourceMode: QuestionSourceMode;
  systemDeviceId: string | undefined;
  microphoneDeviceId: string | undefined;
  mainRecording: boolean;
}

interface DeviceSwitch {
  source: AudioSource;
  controller: AbortController;
  draining: boolean;
}

const modeFor = (source: AudioSource): CaptureModeName => (source === "system" ? "display_media" : "user_media");

export class SessionController {
  private readonly deps: SessionControllerDependencies;
  private readonly now: () => number;
  private status: RecordStatusValue | null = null;
  private isWrittenTest = false;
  private started = false;
  private startRequest: Promise<void> | null = null;
  private paused = false;
  private pauseCompletion: Promise<void> | null = null;
  private lastPauseCall = Number.NEGATIVE_INFINITY;
  private deviceSwitch: DeviceSwitch | null = null;
  private finishing = false;
  private locallyFinished = false;
  private sourceMode: QuestionSourceMode = QuestionSourceSystemVolume;
  private systemDeviceId: string | undefined;
  private microphoneDeviceId: string | undefined;
  private pollTimer: ReturnType<typeof setInterval> | null = null;
  private disposed = false;
  private readonly store: SnapshotStore<SessionSnapshot>;

  constructor(deps: SessionControllerDependencies) {
    this.deps = deps;
    // The pause debounce measures with a monotonic clock, which a change of the wall clock does not move.
    this.now = deps.now ?? (() => performance.now());
    const prefs = readAudioPreferences(deps.storage === undefined ? undefined : deps.storage);
    if (prefs.sourceMode) this.sourceMode = prefs.sourceMode;
    this.systemDeviceId = prefs.systemDeviceId;
    this.microphoneDeviceId = prefs.microphoneDeviceId;
    this.store = new SnapshotStore(this.buildSnapshot());
  }

  // -- observation --
  readonly subscribe: SnapshotStore<SessionSnapshot>["subscribe"] = (listener) => this.store.subscribe(listener);
  readonly getSnapshot = (): SessionSnapshot => this.store.getSnapshot();
  private changed(): void {
    this.store.set(this.buildSnapshot());
  }
  private buildSnapshot(): SessionSnapshot {
    return {
      status: this.locallyFinished ? RecordStatus.RecordStatusFinish : this.status,
      isWrittenTest: this.isWrittenTest,
      started: this.started,
      starting: this.startRequest !== null,
      paused: this.paused,
      pausing: this.pauseCompletion !== null,
      switching: this.deviceSwitch?.source ?? null,
      finishing: this.finishing,
      locallyFinished: this.locallyFinished,
      sourceMode: this.sourceMode,
      systemDeviceId: this.systemDeviceId,
      microphoneDeviceId: this.microphoneDeviceId,
      mainRecording: this.deps.main.isRecording(),
    };
  }

  private get effectiveStatus(): RecordStatusValue | null {
    return this.locallyFinished ? RecordStatus.RecordStatusFinish : this.status;
  }

  // -- record --
  /** The record as the service reports it (every fetch). */
  setRecord(status: RecordStatusValue, type: number): void {
    const before = this.effectiveStatus;
    this.status = status;
    this.isWrittenTest = type === InterviewType.InterviewTypeWrittenTest;
    if (status === RecordStatus.RecordStatusReady) this.started = false;
    else this.started = true;
    const after = this.effectiveStatus;
    if (before === RecordStatus.RecordStatusInProgress && after !== RecordStatus.RecordStatusInProgress) this.leftInProgress();
    this.updatePolling();
    this.changed();
  }

  setSourceMode(mode: QuestionSourceMode): void {
    if (this.sourceMode === mode) return;
    this.sourceMode = mode;
    this.storePreferences();
    this.changed();
  }

  setDevice(source: AudioSource, deviceId: string | undefined): void {
    if (source === "system") this.systemDeviceId = deviceId;
    else this.microphoneDeviceId = deviceId;
    this.changed();
  }

  private storePreferences(): void {
    writeAudioPreferences(
      { sourceMode: this.sourceMode, systemDeviceId: this.systemDeviceId, microphoneDeviceId: this.microphoneDeviceId },
      this.deps.storage === undefined ? undefined : this.deps.storage,
    );
  }

  private updatePolling(): void {
    const wanted = !this.disposed && this.effectiveStatus === RecordStatus.RecordStatusInProgress && !this.isWrittenTest;
    if (wanted && this.pollTimer === null) {
      const poll = () => {
        this.deps.service.updateTime(this.deps.recordId).catch(() => undefined);
      };
      poll();
      this.pollTimer = setInterval(poll, statusPollMs);
    } else if (!wanted && this.pollTimer !== null) {
      clearInterval(this.pollTimer);
      this.pollTimer = null;
    }
  }

  /** POST /copilot/start once: nothing when started or not Ready; a second caller awaits the first request. */
  async startSessionRecord(): Promise<void> {
    if (this.started || this.effectiveStatus !== RecordStatus.RecordStatusReady) return;
    if (this.startRequest) return this.startRequest;
    const request = (async () => {
      await this.deps.service.start(this.deps.recordId);
      this.started = true;
      this.changed();
      await this.deps.service.refetchRecord();
    })();
    this.startRequest = request;
    this.changed();
    try {
      await request;
    } finally {
      this.startRequest = null;
      this.changed();
    }
  }

  /**
   * The start button. Written tests start the record at once (only inside the
   * desktop host; elsewhere the page is told to explain why); interviews start
   * the main capture.
   */
  async startInterviewSession(): Promise<void> {
    if (this.isWrittenTest && !(this.deps.desktopRuntime?.() ?? true)) {
      this.deps.notify?.({ kind: "info", key: "desktop-client-required" });
      return;
    }
    if (this.isWrittenTest) {
      try {
        await this.startSessionRecord();
      } catch (error) {
        this.deps.notify?.({ kind: "error", key: "start-failed", error });
      }
      return;
    }
    this.startRecordingForSource(this.sourceMode);
  }

  startRecordingForSource(mode: QuestionSourceMode): void {
    if (this.deviceSwitch) return;
    this.sourceMode = mode;
    this.deps.meters?.reset();
    this.deps.questions?.reset();
    this.storePreferences();
    if (mode === QuestionSourceSystemVolume) this.deps.main.startRecord("display_media", { deviceId: this.systemDeviceId });
    else this.deps.main.startRecord("user_media", { deviceId: this.microphoneDeviceId });
    this.changed();
  }

  private switchPastDraining(source: AudioSource): boolean {
    return this.deviceSwitch !== null && this.deviceSwitch.source === source && !this.deviceSwitch.draining;
  }
  private switchOf(source: AudioSource): boolean {
    return this.deviceSwitch !== null && this.deviceSwitch.source === source;
  }
  private get mainSource(): AudioSource {
    return this.sourceMode === QuestionSourceSystemVolume ? "system" : "microphone";
  }

  // -- capture events --
  onMainData(chunk: Int8Array): void {
    if (this.paused || this.isWrittenTest || !this.started || this.switchPastDraining(this.mainSource)) return;
    this.deps.mainRecognition.sendAudio(chunk);
  }

  onAuxiliaryData(chunk: Int8Array): void {
    if (this.paused || this.isWrittenTest || !this.started || this.switchPastDraining("microphone")) return;
    this.deps.auxiliaryRecognition.sendAudio(chunk);
  }

  async onMainStarted(): Promise<void> {
    this.changed();
    if (this.isWrittenTest || this.deviceSwitch) return;
    try {
      if (this.effectiveStatus === RecordStatus.RecordStatusReady) await this.startSessionRecord();
      if (
        this.sourceMode === QuestionSourceSystemVolume &&
        this.effectiveStatus !== RecordStatus.RecordStatusFinish &&
        !this.deps.auxiliary.isRecording()
      ) {
        this.deps.auxiliary.startRecord("user_media", { deviceId: this.microphoneDeviceId });
      }
    } catch (error) {
      this.deps.notify?.({ kind: "error", key: "start-failed", error });
      await this.stopCaptures();
    }
  }

  onMainError(error: Error): void {
    if (this.switchOf(this.mainSource)) return;
    this.deps.notify?.({ kind: "error", key: "interview.audioDevices.captureFailed", message: error.message });
    void this.stopCaptures();
  }

  onMainStopped(): void {
    this.changed();
    if (this.switchOf(this.mainSource)) return;
    void this.deps.auxiliary.stop().catch(() => undefined);
  }

  onAuxiliaryError(): void {
    if (this.deviceSwitch) return;
    this.deps.notify?.({ kind: "warning", key: "interview.auxAudioStreamFailed" });
  }

  private async stopCaptures(): Promise<void> {
    await Promise.allSettled([this.deps.main.stop(), this.deps.auxiliary.stop()]);
    this.changed();
  }

  private async finishRecognition(): Promise<void> {
    const calls = [this.deps.mainRecognition.stopTranscribe(), this.deps.auxiliaryRecognition.stopTranscribe()];
    await Promise.allSettled(calls.map((call) => call ?? Promise.resolve()));
  }

  /** Recognition results count while not paused or while a pause is being completed. */
  acceptsRecognition(): boolean {
    return !this.paused || this.pauseCompletion !== null;
  }

  // -- pause --
  /** Returns whether the call was accepted. */
  togglePause(): boolean {
    const now = this.now();
    if (now - this.lastPauseCall < pauseDebounceMs) return false;
    if (this.pauseCompletion || this.deviceSwitch || this.finishing) return false;
    this.lastPauseCall = now;
    if (!this.paused) {
      this.deps.main.flush();
      this.deps.auxiliary.flush();
      this.paused = true;
      const calls = [this.deps.mainRecognition.stopTranscribe(), this.deps.auxiliaryRecognition.stopTranscribe()];
      const completion = (async () => {
        if (calls.some((call) => call !== undefined)) {
          await Promise.allSettled(calls.map((call) => call ?? Promise.resolve()));
        }
        this.deps.questions?.finalizeQuestion();
      })();
      this.pauseCompletion = completion;
      this.changed();
      void completion.finally(() => {
        if (this.pauseCompletion === completion) this.pauseCompletion = null;
        this.changed();
      });
    } else {
      this.paused = false;
      if (this.deps.main.isRecording()) this.deps.mainRecognition.preconnectTranscribe();
      if (this.deps.auxiliary.isRecording()) this.deps.auxiliaryRecognition.preconnectTranscribe();
      this.changed();
    }
    return true;
  }

  // -- device switch --
  /** Moves one channel to another device (undefined: the default device). */
  async switchAudioDevice(source: AudioSource, deviceId: string | undefined): Promise<void> {
    if (this.deviceSwitch || this.pauseCompletion || this.finishing) return;
    if (this.effectiveStatus !== RecordStatus.RecordStatusInProgress) return;
    const entry: DeviceSwitch = { source, controller: new AbortController(), draining: true };
    const { signal } = entry.controller;
    this.deviceSwitch = entry;
    this.changed();
    const isMain = source === "system" || this.sourceMode === QuestionSourceMicrophone;
    const capture = isMain ? this.deps.main : this.deps.auxiliary;
    const recognition = isMain ? this.deps.mainRecognition : this.deps.auxiliaryRecognition;
    try {
      await capture.stop();
      if (signal.aborted) return;
      entry.draining = false;
      await recognition.stopTranscribe();
      if (signal.aborted) return;
      if (isMain) this.deps.questions?.finalizeQuestion({ mainSwitch: true });
      else this.deps.questions?.clearAuxiliaryAccumulator();
      this.deps.meters?.reset(source);
      await withTimeout(
        capture.startRecordAndWait(modeFor(source), { deviceId }, signal),
        this.deps.switchTimeoutMs ?? deviceSwitchTimeoutMs,
        signal,
      );
      if (signal.aborted) return;
      this.setDevice(source, deviceId);
      this.storePreferences();
      if (!this.paused) recognition.preconnectTranscribe();
      this.deps.notify?.({ kind: "success", key: "interview.audioDevices.switched" });
    } catch (error) {
      if (signal.aborted) return;
      throw error;
    } finally {
      if (this.deviceSwitch === entry) this.deviceSwitch = null;
      this.changed();
    }
  }

  private abortSwitch(): void {
    this.deviceSwitch?.controller.abort();
    this.deviceSwitch = null;
  }

  /** The record left In progress: no switch goes on and the meters fall to zero. */
  private leftInProgress(): void {
    this.abortSwitch();
    this.deps.meters?.reset();
  }

  // -- end --
  /** The end button: captures stop, recognition finishes, then POST /copilot/finish. */
  async endInterviewSession(): Promise<void> {
    if (this.finishing || this.locallyFinished) return;
    this.finishing = true;
    this.changed();
    try {
      this.abortSwitch();
      if (this.pauseCompletion) await this.pauseCompletion;
      await this.stopCaptures();
      await this.finishRecognition();
      await this.deps.service.finish(this.deps.recordId);
      this.locallyFinished = true;
      this.deps.meters?.reset();
      this.updatePolling();
      this.deps.onRecordEnded?.("local");
      void this.deps.service.refetchRecord().catch(() => undefined);
    } finally {
      this.finishing = false;
      this.changed();
    }
  }

  /**
   * The record was ended elsewhere (sync "record_ended", or the sync socket's terminal
   * close): shown as finished, captures stopped and recognition finished, no finish request.
   */
  async endRemotely(): Promise<void> {
    if (this.locallyFinished) return;
    this.locallyFinished = true;
    this.leftInProgress();
    this.updatePolling();
    this.deps.onRecordEnded?.("remote");
    this.changed();
    if (this.pauseCompletion) await this.pauseCompletion.catch(() => undefined);
    await this.stopCaptures();
    await this.finishRecognition();
    this.changed();
  }

  dispose(): void {
    this.disposed = true;
    this.abortSwitch();
    this.updatePolling();
    this.store.clearListeners();
  }
}

function withTimeout<T>(promise: Promise<T>, ms: number, signal: AbortSignal): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`capture did not start within ${ms} ms`)), ms);
    const onAbort = () => {
      clearTimeout(timer);
      resolve(undefined as T);
    };
    signal.addEventListener("abort", onAbort, { once: true });
    promise.then(
      (value) => {
        clearTimeout(timer);
        signal.removeEventListener("abort", onAbort);
        resolve(value);
      },
      (error: unknown) => {
        clearTimeout(timer);
        signal.removeEventListener("abort", onAbort);
        reject(error instanceof Error ? error : new Error(String(error)));
      },
    );
  });
}
