/**
 * StreamingAudioPlayer: plays MP3 segments while they still arrive, through a
 * media source in "sequence" mode (playback starts with the first segment),
 * or, where the page has no media sources, as whole files. The user's
 * speaking speed is applied as the element's playback rate only.
 *
 * A segment the source buffer refuses because it is full stays at the head
 * of the queue and is appended again once room was made (old audio removed,
 * or playback moved on): no audio of an answer is skipped.
 *
 * Callbacks of a media source or element that was replaced since are ignored
 * by identity checks.
 */
import { autoplayBlockedError, playbackError, ttsFailureTexts } from "./tts-errors";

export const minPlaybackRate = 0.5;
export const maxPlaybackRate = 2;
/** Buffered audio ahead of the position beyond which a full buffer drops what was already heard. */
const quotaTrimAheadSeconds = 10;
const quotaTrimKeepSeconds = 1;

/** What the player needs from the page; tests pass fakes. */
export interface AudioPlayerEnvironment {
  MediaSource?: {
    new (): MediaSource;
    isTypeSupported(type: string): boolean;
  };
  createAudio(): HTMLAudioElement;
  createObjectURL(source: MediaSource | Blob): string;
  revokeObjectURL(url: string): void;
}

function browserEnvironment(): AudioPlayerEnvironment {
  const media = (globalThis as { MediaSource?: AudioPlayerEnvironment["MediaSource"] }).MediaSource;
  return {
    MediaSource: typeof media === "function" ? media : undefined,
    createAudio: () => new Audio(),
    createObjectURL: (source) => URL.createObjectURL(source),
    revokeObjectURL: (url) => URL.revokeObjectURL(url),
  };
}

/** The media type of a format: "audio/mpeg" for mp3, else "audio/" and the format. */
export function audioMimeType(format = "mp3"): string {
  return format === "mp3" ? "audio/mpeg" : `audio/${format}`;
}

function errorField(error: unknown, key: "name" | "message" | "code"): unknown {
  return error !== null && typeof error === "object" ? (error as Record<string, unknown>)[key] : undefined;
}

function errorMessage(error: unknown): string {
  const message = errorField(error, "message");
  return typeof message === "string" ? message : String(error);
}

function isQuotaError(error: unknown): boolean {
  return errorField(error, "name") === "QuotaExceededError" || errorField(error, "code") === 22;
}

export class StreamingAudioPlayer {
  currentAudio: HTMLAudioElement | null = null;
  playbackRate = 1;
  isPlaying = false;
  mediaSource: MediaSource | null = null;
  mediaSourceUrl: string | null = null;
  sourceBuffer: SourceBuffer | null = null;
  audioQueue: Uint8Array[] = [];
  isMediaSourceOpen = false;
  isResettingMediaSource = false;
  isFirstAudioChunk = true;
  shouldFinalizeStream = false;

  private playbackPromise: Promise<void> | null = null;
  private resolvePlayback: (() => void) | null = null;
  private rejectPlayback: ((error: Error) => void) | null = null;
  /** Playback of the current stream was asked for (the first segment came). */
  private playRequested = false;
  /** The head of the queue waits for room in a full buffer. */
  private waitingForRoom = false;
  private detachElement: (() => void) | null = null;
  private readonly env: AudioPlayerEnvironment;

  constructor(env: AudioPlayerEnvironment = browserEnvironment()) {
    this.env = env;
  }

  get playing(): boolean {
    return this.isPlaying;
  }

  /** A finite rate is clamped to 0.5–2, anything else becomes 1; applied to the current element at once. */
  setPlaybackRate(rate: unknown): void {
    const value = typeof rate === "number" && Number.isFinite(rate) ? Math.min(maxPlaybackRate, Math.max(minPlaybackRate, rate)) : 1;
    this.playbackRate = value;
    if (this.currentAudio) this.currentAudio.playbackRate = value;
  }

  canStream(format = "mp3"): boolean {
    const media = this.env.MediaSource;
    if (!media) return false;
    try {
      return media.isTypeSupported(audioMimeType(format));
    } catch {
      return false;
    }
  }

  /** Adds one segment to the streamed playback. */
  async playAudio(bytes: Uint8Array | ArrayBuffer, format = "mp3"): Promise<void> {
    const data = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
    if (data.byteLength === 0) throw new Error(ttsFailureTexts.emptyAudio);
    if (!this.env.MediaSource) {
      await this.playCompleteAudio(data, format);
      return;
    }
    if (this.mediaSource && this.mediaSource.readyState === "ended") this.resetMediaSource();
    if (!this.mediaSource) this.createMediaSource(format);

    this.audioQueue.push(data.slice());
    if (this.isFirstAudioChunk) {
      this.isFirstAudioChunk = false;
      this.isPlaying = true;
      this.playRequested = true;
      this.beginPlaybackSession();
      if (this.isMediaSourceOpen && this.currentAudio) {
        try {
          await this.currentAudio.play();
        } catch (error) {
          throw new Error(ttsFailureTexts.playbackFailedWith + errorMessage(error));
        }
      }
    }
    this.processQueue();
  }

  /** No more segments: the stream ends once everything queued is appended. */
  finalizeStream(): void {
    this.shouldFinalizeStream = true;
    this.maybeEndStream();
  }

  waitForPlaybackToEnd(): Promise<void> {
    return this.playbackPromise ?? Promise.resolve();
  }

  async playAudioChunks(list: (Uint8Array | ArrayBuffer)[], format = "mp3"): Promise<void> {
    for (const segment of list) await this.playAudio(segment, format);
  }

  /** Whole-file playback, resolved when the file has played. */
  playCompleteAudio(bytes: Uint8Array | ArrayBuffer, format = "mp3"): Promise<void> {
    this.stopAudio();
    const data = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
    const url = this.env.createObjectURL(new Blob([data.slice()], { type: audioMimeType(format) }));
    const audio = this.env.createAudio();
    audio.playbackRate = this.playbackRate;
    audio.preload = "auto";
    audio.volume = 1;
    audio.src = url;
    this.currentAudio = audio;
    this.isPlaying = true;
    const session = this.beginPlaybackSession();
    void session.catch(() => undefined);
    let released = false;
    const release = () => {
      if (released) return;
      released = true;
      this.env.revokeObjectURL(url);
    };
    return new Promise<void>((resolve, reject) => {
      const current = () => this.currentAudio === audio;
      audio.onended = () => {
        if (!current()) return;
        this.isPlaying = false;
        release();
        this.settlePlayback();
        resolve();
      };
      audio.onerror = () => {
        if (!current()) return;
        this.isPlaying = false;
        release();
        this.settlePlayback(playbackError(ttsFailureTexts.playbackFailed));
        reject(new Error(ttsFailureTexts.playbackFailedWith + (audio.error?.message || "unknown error")));
      };
      audio.play().catch((error: unknown) => {
        if (!current()) return;
        this.isPlaying = false;
        release();
        this.settlePlayback(playbackError(ttsFailureTexts.playbackFailed));
        if (errorField(error, "name") === "NotAllowedError") reject(autoplayBlockedError());
        else reject(new Error(ttsFailureTexts.playbackFailedWith + errorMessage(error)));
      });
    });
  }

  /** Stops and resets at once; waiters of the playback session are released. */
  stopAudio(): void {
    this.isPlaying = false;
    this.isFirstAudioChunk = true;
    this.shouldFinalizeStream = false;
    this.playRequested = false;
    const audio = this.currentAudio;
    if (audio) {
      try {
        audio.pause();
        audio.currentTime = 0;
      } catch {
        // An element without media cannot seek; it is dropped below anyway.
      }
    }
    this.settlePlayback();
    this.resetMediaSource();
    if (this.currentAudio === audio && audio) {
      audio.onended = null;
      audio.onerror = null;
      this.currentAudio = null;
    }
  }

  // ---- internals

  private beginPlaybackSession(): Promise<void> {
    this.settlePlayback();
    this.playbackPromise = new Promise<void>((resolve, reject) => {
      this.resolvePlayback = resolve;
      this.rejectPlayback = reject;
    });
    return this.playbackPromise;
  }

  private settlePlayback(error?: Error): void {
    const resolve = this.resolvePlayback;
    const reject = this.rejectPlayback;
    this.resolvePlayback = null;
    this.rejectPlayback = null;
    this.playbackPromise = null;
    if (error) reject?.(error);
    else resolve?.();
  }

  private createMediaSource(format: string): void {
    const Media = this.env.MediaSource!;
    const source = new Media();
    const url = this.env.createObjectURL(source);
    const audio = this.env.createAudio();
    audio.playbackRate = this.playbackRate;
    audio.volume = 1;
    audio.src = url;
    this.mediaSource = source;
    this.mediaSourceUrl = url;
    this.currentAudio = audio;
    this.isMediaSourceOpen = false;

    const onOpen = () => {
      if (this.mediaSource !== source) return;
      this.isMediaSourceOpen = true;
      const wanted = audioMimeType(format);
      const type = Media.isTypeSupported(wanted) ? wanted : "audio/mpeg";
      const buffer = source.addSourceBuffer(type);
      buffer.mode = "sequence";
      buffer.addEventListener("updateend", () => {
        if (this.sourceBuffer !== buffer) return;
        this.processQueue();
        this.maybeEndStream();
      });
      this.sourceBuffer = buffer;
      this.processQueue();
      if (this.playRequested && this.currentAudio === audio) {
        audio.play().catch((error: unknown) => console.warn("audio playback was refused", errorMessage(error)));
      }
    };
    source.addEventListener("sourceopen", onOpen);

    const onEnded = () => {
      if (this.currentAudio !== audio) return;
      this.isPlaying = false;
      this.isFirstAudioChunk = true;
      this.playRequested = false;
      this.settlePlayback();
      this.resetMediaSource();
    };
    const onError = () => {
      if (this.currentAudio !== audio || this.isResettingMediaSource || !this.isPlaying) return;
      this.settlePlayback(playbackError());
    };
    // Playback moving on makes room in a full buffer.
    const onTime = () => {
      if (this.currentAudio !== audio || !this.waitingForRoom) return;
      this.processQueue();
    };
    audio.addEventListener("ended", onEnded);
    audio.addEventListener("error", onError);
    audio.addEventListener("timeupdate", onTime);
    this.detachElement = () => {
      source.removeEventListener("sourceopen", onOpen);
      audio.removeEventListener("ended", onEnded);
      audio.removeEventListener("error", onError);
      audio.removeEventListener("timeupdate", onTime);
    };
  }

  private processQueue(): void {
    const buffer = this.sourceBuffer;
    if (!this.isMediaSourceOpen || !buffer || buffer.updating || this.audioQueue.length === 0) return;
    const next = this.audioQueue[0]!;
    try {
      buffer.appendBuffer(next as BufferSource);
      this.audioQueue.shift();
      this.waitingForRoom = false;
    } catch (error) {
      if (!isQuotaError(error)) {
        // A buffer that refuses for another reason will refuse this segment again.
        this.audioQueue.shift();
        console.warn("an audio segment could not be appended", errorMessage(error));
        return;
      }
      // Full: keep the segment; drop what was heard well before the position, or wait for playback.
      this.waitingForRoom = true;
      const audio = this.currentAudio;
      const position = audio?.currentTime ?? 0;
      const ranges = buffer.buffered;
      const end = ranges.length > 0 ? ranges.end(ranges.length - 1) : 0;
      if (end - position > quotaTrimAheadSeconds && position > quotaTrimKeepSeconds) {
        try {
          // The append is tried again when the removal's "updateend" comes.
          buffer.remove(0, position - quotaTrimKeepSeconds);
        } catch (removeError) {
          console.warn("old audio could not be removed", errorMessage(removeError));
        }
      }
      // Otherwise the next position update tries again, once the browser can evict played audio.
    }
  }

  private maybeEndStream(): void {
    const source = this.mediaSource;
    const buffer = this.sourceBuffer;
    if (!this.shouldFinalizeStream || !source || !this.isMediaSourceOpen || !buffer) return;
    if (buffer.updating || this.audioQueue.length > 0 || source.readyState !== "open") return;
    try {
      source.endOfStream();
      this.shouldFinalizeStream = false;
    } catch (error) {
      console.warn("the audio stream could not be ended", errorMessage(error));
    }
  }

  private resetMediaSource(): void {
    this.isResettingMediaSource = true;
    const source = this.mediaSource;
    const buffer = this.sourceBuffer;
    const url = this.mediaSourceUrl;
    const audio = this.currentAudio;
    try {
      this.detachElement?.();
      this.detachElement = null;
      if (source && source.readyState === "open") {
        try {
          if (buffer) source.removeSourceBuffer(buffer);
        } catch {
          // Already detached.
        }
        try {
          source.endOfStream();
        } catch {
          // Ended meanwhile.
        }
      }
      this.audioQueue = [];
      if (url) this.env.revokeObjectURL(url);
      if (audio && source) {
        audio.removeAttribute("src");
        try {
          audio.load();
        } catch {
          // Nothing loaded.
        }
      }
      if (this.mediaSource === source) {
        this.mediaSource = null;
        this.sourceBuffer = null;
        this.mediaSourceUrl = null;
        if (source && this.currentAudio === audio) this.currentAudio = null;
      }
      this.isMediaSourceOpen = false;
      this.shouldFinalizeStream = false;
      this.waitingForRoom = false;
    } finally {
      this.isResettingMediaSource = false;
    }
  }
}
