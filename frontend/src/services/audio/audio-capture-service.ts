/**
 * The front end's audio capture: one stream of 16 kHz mono s16le PCM chunks,
 * captured either by the desktop host (commands start_audio_capture /
 * stop_audio_capture with the events "native-audio-data" and
 * "native-audio-error") or by the web view itself (getUserMedia /
 * getDisplayMedia and the "my-processor" worklet).
 *
 * Outcomes arrive only as events of `emitter`: "start", "data" (an Int8Array
 * of PCM bytes), "error" (an Error) and "stop", in the order start, data…,
 * stop, with error possible at any point after a start. Every start and stop
 * moves a generation counter on, so data, errors, streams and worklet
 * messages of an older start are dropped.
 */
import { invoke, isDesktopRuntime, listen, type UnlistenFn } from "@/native";
import { uiKey } from "@/i18n";
import { ClientError } from "@/services/error-messages";
import { PCM16K_PROCESSOR_NAME, PCM_SAMPLE_RATE } from "@/worklets/pcm16k-encoder";
import { pcm16kWorkletUrl } from "@/worklets/worklet-url";
import { EventEmitter } from "./event-emitter";
import { closeAudioContext, SpareAudioContexts, type PreparedAudioContext } from "./spare-audio-context";

/** "display_media": the interviewer's sound (native "system"); "user_media": a microphone. */
export type CaptureMode = "display_media" | "user_media";
export type NativeAudioSource = "system" | "microphone";

export interface CaptureStartOptions {
  /** "display_media": an endpoint identifier of the native list; "user_media": a browser device identifier. */
  deviceId?: string | null;
  /** Passed on to start_audio_capture only. */
  includeSelfAudio?: boolean;
}

export type AudioCaptureEvents = {
  start: void;
  stop: void;
  data: Int8Array;
  error: Error;
};

/** Payload of "native-audio-data": data holds signed byte values. */
export interface NativeAudioData {
  source: string;
  data: number[];
  captureId: string | null;
}

/** Payload of "native-audio-error". */
export interface NativeAudioError {
  source: string;
  message: string;
  captureId: string | null;
}

/** 16,000 samples/s × 2 bytes ÷ 5: 3,200 samples, 200 ms. */
export const nativeAudioChunkBytes = 6400;

/** How long a suspended audio context may take to resume before the start fails. */
export const audioContextResumeTimeoutMs = 3000;

export const unavailableMethodSuffix = " 不可用。请确保应用有访问媒体设备的权限。";

/** The browser facilities the browser path uses; tests pass their own. */
export interface BrowserAudioEnvironment {
  mediaDevices(): Partial<Pick<MediaDevices, "getUserMedia" | "getDisplayMedia">> | undefined;
  createAudioContext(options?: AudioContextOptions): AudioContext;
  createMediaStream(tracks: MediaStreamTrack[]): MediaStream;
  createWorkletNode(context: BaseAudioContext, name: string, options: AudioWorkletNodeOptions): AudioWorkletNode;
  workletUrl: string;
  /** Where a capture takes its context from and gives it back to; without it each capture makes and closes its own. */
  spares?: SpareAudioContexts;
}

const browserFacilities: BrowserAudioEnvironment = {
  mediaDevices: () => (typeof navigator === "undefined" ? undefined : navigator.mediaDevices),
  createAudioContext: (options) => new AudioContext(options),
  createMediaStream: (tracks) => new MediaStream(tracks),
  createWorkletNode: (context, name, options) => new AudioWorkletNode(context, name, options),
  workletUrl: pcm16kWorkletUrl,
};

/** A 16 kHz context (the device's own rate where 16 kHz is refused) with the worklet's module loading into it. */
export function prepareAudioContext(browser: Pick<BrowserAudioEnvironment, "createAudioContext" | "workletUrl">): PreparedAudioContext {
  let context: AudioContext;
  try {
    context = browser.createAudioContext({ sampleRate: PCM_SAMPLE_RATE });
  } catch {
    context = browser.createAudioContext();
  }
  const loaded = context.audioWorklet.addModule(browser.workletUrl);
  // A failure is met by whoever awaits it; unawaited (a refused request) it stays quiet.
  loaded.catch(() => {});
  return { context, loaded };
}

/** The page's spare context (the session page warms and releases it). */
export const spareAudioContexts = new SpareAudioContexts(() => prepareAudioContext(browserFacilities));

export const defaultBrowserAudioEnvironment: BrowserAudioEnvironment = { ...browserFacilities, spares: spareAudioContexts };

function asError(value: unknown): Error {
  if (value instanceof Error) return value;
  // Media failures (NotAllowedError, NotFoundError …) stay what they are, so owners can read their name.
  if (typeof DOMException !== "undefined" && value instanceof DOMException) return value as unknown as Error;
  if (typeof value === "string") return new Error(value);
  if (value && typeof value === "object" && typeof (value as { message?: unknown }).message === "string") {
    return new Error((value as { message: string }).message);
  }
  return new Error(String(value));
}

function newCaptureId(): string {
  const crypto = globalThis.crypto as Crypto | undefined;
  if (crypto && typeof crypto.randomUUID === "function") return crypto.randomUUID();
  return `${Date.now()}-${Math.floor(Math.random() * 0xffffffff).toString(16)}`;
}

export class AudioCaptureService {
  readonly emitter = new EventEmitter<AudioCaptureEvents>();

  private stopped = true;
  private generation = 0;

  private native = false;
  private nativeSource: NativeAudioSource | null = null;
  private nativeCaptureId: string | null = null;
  private nativeUnlisten: UnlistenFn | null = null;
  private queue: Int8Array[] = [];
  private queuedBytes = 0;

  private stream: MediaStream | null = null;
  private context: AudioContext | null = null;
  private node: AudioWorkletNode | null = null;
  /** The graph's other nodes, disconnected at stop so a kept context carries nothing of this capture. */
  private graph: AudioNode[] = [];

  private pendingStop: Promise<void> | null = null;

  constructor(private readonly browser: BrowserAudioEnvironment = defaultBrowserAudioEnvironment) {}

  /** Starts a capture; returns nothing, the outcome arrives as events. */
  start(mode: CaptureMode = "display_media", options: CaptureStartOptions = {}): void {
    const waitFor = this.isActive() || this.pendingStop ? this.stop() : null;
    this.stopped = false;
    const generation = ++this.generation;
    const browserPath = (mode === "user_media" && !!options.deviceId) || !isDesktopRuntime();

    void (async () => {
      if (waitFor) await waitFor;
      if (!this.isCurrent(generation)) return;
      if (browserPath) {
        await this.startBrowser(mode, options, generation);
        return;
      }
      try {
        await this.startNative(mode, options, generation);
      } catch (failure) {
        if (!this.isCurrent(generation)) return;
        console.error("启动原生系统音频捕获失败:", failure);
        this.emitter.emit("error", asError(failure));
      }
    })();
  }

  /** Stops the capture; settles when the native stop has answered and the audio context is suspended (kept) or closed. */
  stop(): Promise<void> {
    if (!this.isActive()) return this.pendingStop ?? Promise.resolve();
    this.stopped = true;
    this.generation += 1;
    if (this.native) this.flush();
    this.emitter.emit("stop");

    const waits: Promise<unknown>[] = [];
    if (this.native || this.nativeUnlisten) {
      const source = this.nativeSource;
      const captureId = this.nativeCaptureId;
      const unlisten = this.nativeUnlisten;
      this.native = false;
      this.nativeSource = null;
      this.nativeCaptureId = null;
      this.nativeUnlisten = null;
      if (source) {
        waits.push(
          invoke("stop_audio_capture", { source, captureId }).catch((error: unknown) => {
            console.error("停止原生音频捕获失败:", error);
          }),
        );
      }
      try {
        unlisten?.();
      } catch (error) {
        console.error("取消原生音频事件订阅失败:", error);
      }
    }

    if (this.stream) {
      for (const track of this.stream.getTracks()) track.stop();
      this.stream = null;
    }
    if (this.node) {
      try {
        this.node.port.onmessage = null;
        this.node.disconnect();
        for (const node of this.graph) node.disconnect();
      } catch (error) {
        console.error("断开音频节点失败:", error);
      }
      this.node = null;
    }
    this.graph = [];
    if (this.context) {
      const context = this.context;
      this.context = null;
      waits.push(this.giveBack(context));
    }

    const done = Promise.all(waits).then(() => undefined);
    this.pendingStop = done;
    void done.then(() => {
      if (this.pendingStop === done) this.pendingStop = null;
    });
    return done;
  }

  /** Native path: releases the queued bytes at once as one shorter chunk. */
  flush(): void {
    if (this.queuedBytes <= 0) return;
    const chunk = this.take(this.queuedBytes);
    this.queue = [];
    this.queuedBytes = 0;
    this.emitter.emit("data", chunk);
  }

  private isActive(): boolean {
    return !this.stopped || this.stream !== null || this.context !== null || this.node !== null || this.nativeUnlisten !== null || this.native;
  }

  private isCurrent(generation: number): boolean {
    return !this.stopped && generation === this.generation;
  }

  // ---- native path

  private async startNative(mode: CaptureMode, options: CaptureStartOptions, generation: number): Promise<void> {
    const source: NativeAudioSource = mode === "display_media" ? "system" : "microphone";
    const captureId = newCaptureId();
    this.queue = [];
    this.queuedBytes = 0;

    const counts = (payload: { source?: unknown; captureId?: unknown } | null | undefined) =>
      !!payload && payload.source === source && payload.captureId === captureId && this.isCurrent(generation);

    const unlistenData = await listen<NativeAudioData>("native-audio-data", ({ payload }) => {
      if (!counts(payload) || !Array.isArray(payload.data)) return;
      this.rechunk(Int8Array.from(payload.data));
    });
    let unlistenError: UnlistenFn;
    try {
      unlistenError = await listen<NativeAudioError>("native-audio-error", ({ payload }) => {
        if (!counts(payload)) return;
        const message = typeof payload.message === "string" ? payload.message : "";
        const error =
          message !== ""
            ? new Error(message)
            : new ClientError(`${source} audio capture failed`, uiKey("error.client.audioCaptureFailed"));
        console.error("原生音频捕获出错:", error.message);
        this.emitter.emit("error", error);
        void this.stop();
      });
    } catch (error) {
      unlistenData();
      throw error;
    }
    const unlisten = () => {
      unlistenData();
      unlistenError();
    };

    try {
      await invoke("start_audio_capture", {
        source,
        includeSelfAudio: !!options.includeSelfAudio,
        deviceId: options.deviceId ? options.deviceId : null,
        captureId,
      });
    } catch (error) {
      unlisten();
      throw error;
    }

    if (!this.isCurrent(generation)) {
      invoke("stop_audio_capture", { source, captureId }).catch((error: unknown) => {
        console.error("停止已过期的原生音频捕获失败:", error);
      });
      unlisten();
      return;
    }
    this.nativeUnlisten = unlisten;
    this.native = true;
    this.nativeSource = source;
    this.nativeCaptureId = captureId;
    this.emitter.emit("start");
  }

  /** Queues native bytes and emits every complete 6,400-byte chunk. */
  private rechunk(bytes: Int8Array): void {
    if (bytes.length === 0) return;
    this.queue.push(bytes);
    this.queuedBytes += bytes.length;
    while (this.queuedBytes >= nativeAudioChunkBytes) {
      this.emitter.emit("data", this.take(nativeAudioChunkBytes));
    }
  }

  /** Cuts `count` bytes from the front of the queue. */
  private take(count: number): Int8Array {
    const out = new Int8Array(count);
    let filled = 0;
    while (filled < count) {
      const head = this.queue[0]!;
      const needed = count - filled;
      if (head.length <= needed) {
        out.set(head, filled);
        filled += head.length;
        this.queue.shift();
      } else {
        out.set(head.subarray(0, needed), filled);
        filled += needed;
        this.queue[0] = head.subarray(needed);
      }
    }
    this.queuedBytes -= count;
    return out;
  }

  // ---- browser path

  private async startBrowser(mode: CaptureMode, options: CaptureStartOptions, generation: number): Promise<void> {
    const method = mode === "display_media" ? "getDisplayMedia" : "getUserMedia";
    const mediaDevices = this.browser.mediaDevices();
    const request = mediaDevices?.[method];
    if (typeof request !== "function") {
      this.emitter.emit("error", new Error(`navigator.mediaDevices.${method}${unavailableMethodSuffix}`));
      return;
    }
    const audio: MediaTrackConstraints = { sampleRate: PCM_SAMPLE_RATE };
    if (mode === "user_media" && options.deviceId) audio.deviceId = { exact: options.deviceId };

    // The request is made first (a shared screen must be asked for within
    // the user's gesture); the audio graph is made ready while the user or
    // the device answers, so the capture's first moments are not lost while
    // the worklet's module loads.
    let streamRequest: Promise<MediaStream>;
    try {
      streamRequest = Promise.resolve(request.call(mediaDevices, { video: mode === "display_media", audio }));
    } catch (failure) {
      streamRequest = Promise.reject(failure);
    }
    const prepared = this.prepareWorklet();
    try {
      const stream = await streamRequest;
      if (!this.isCurrent(generation)) {
        for (const track of stream.getTracks()) track.stop();
        prepared.discard();
        return;
      }
      const tracks = stream.getAudioTracks();
      if (tracks.length === 0) {
        // A screen shared without its sound (or a window, which carries none)
        // would feed the worklet nothing at all: fail instead of staying silent.
        for (const track of stream.getTracks()) track.stop();
        throw new ClientError("The shared screen has no audio track", uiKey("error.client.displayAudioMissing"));
      }
      this.stream = stream;
      for (const track of tracks) {
        track.addEventListener(
          "ended",
          () => {
            if (generation === this.generation) void this.stop();
          },
          { once: true },
        );
      }
      await this.setUpWorklet(generation, prepared);
      if (this.isCurrent(generation)) this.emitter.emit("start");
    } catch (failure) {
      prepared.discard();
      if (!this.isCurrent(generation)) return;
      console.error("浏览器音频捕获失败:", failure);
      this.emitter.emit("error", asError(failure));
    }
  }

  /**
   * An audio context with the worklet's module loading into it: the spare
   * one when it is kept, a new one otherwise. `discard` gives it back unless
   * the capture has taken it over (then stopping the capture gives it back).
   */
  private prepareWorklet(): { context: AudioContext; loaded: Promise<void>; discard(): void } {
    const prepared = this.browser.spares?.take() ?? prepareAudioContext(this.browser);
    const { context } = prepared;
    return {
      ...prepared,
      discard: () => {
        if (this.context === context) return;
        void this.giveBack(context, prepared.loaded);
      },
    };
  }

  /** Keeps a context no capture runs as the spare, or closes it. */
  private giveBack(context: AudioContext, loaded: Promise<void> = Promise.resolve()): Promise<void> {
    return this.browser.spares ? this.browser.spares.keep({ context, loaded }) : closeAudioContext(context);
  }

  private async setUpWorklet(generation: number, prepared: { context: AudioContext; loaded: Promise<void>; discard(): void }): Promise<void> {
    const stream = this.stream;
    if (!stream) throw new Error("requestAudioStream must be call before");
    const { context } = prepared;

    await prepared.loaded;
    if (!this.isCurrent(generation) || this.stream !== stream) {
      prepared.discard();
      return;
    }

    const track = stream.getAudioTracks()[0]!;
    const source = context.createMediaStreamSource(this.browser.createMediaStream([track]));
    const node = this.browser.createWorkletNode(context, PCM16K_PROCESSOR_NAME, {
      numberOfInputs: 1,
      numberOfOutputs: 1,
      channelCount: 1,
    });
    node.onprocessorerror = (event) => console.error("音频处理器出错:", event);
    node.port.onmessageerror = (event) => console.error("音频处理器消息出错:", event);
    node.port.onmessage = (event: MessageEvent<{ audioData?: Int8Array }>) => {
      if (!this.isCurrent(generation)) return;
      const audioData = event.data?.audioData;
      if (audioData) this.emitter.emit("data", audioData);
    };
    const mute = context.createGain();
    mute.gain.value = 0;
    source.connect(node);
    node.connect(mute);
    mute.connect(context.destination);
    this.context = context;
    this.node = node;
    this.graph = [source, mute];

    // A suspended context (no autoplay permission, no user gesture yet) runs
    // no graph: the capture would look started and deliver nothing.
    if (context.state === "suspended") await this.resumeOrFail(context, generation);
  }

  private async resumeOrFail(context: AudioContext, generation: number): Promise<void> {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const timedOut = new Promise<"timeout">((resolve) => {
      timer = setTimeout(() => resolve("timeout"), audioContextResumeTimeoutMs);
    });
    try {
      await Promise.race([context.resume().catch(() => undefined), timedOut]);
    } finally {
      clearTimeout(timer);
    }
    if (!this.isCurrent(generation)) return;
    if ((context.state as string) !== "running") {
      throw new ClientError("Audio context is suspended", uiKey("error.client.audioContextSuspended"));
    }
  }
}
