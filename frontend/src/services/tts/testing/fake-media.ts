/**
 * Fakes of the media-source interfaces the streaming player uses: a media
 * source that opens when the test says so, a source buffer whose appends end
 * when the test says so (and can refuse with a full-buffer error), and an
 * audio element that records play and pause.
 */
import type { AudioPlayerEnvironment } from "../streaming-audio-player";

export class FakeSourceBuffer extends EventTarget {
  mode = "segments";
  updating = false;
  appended: Uint8Array[] = [];
  removed: [number, number][] = [];
  /** The next appends throw a full-buffer error while this is above zero. */
  refuseAppends = 0;
  bufferedEnd = 0;

  get buffered(): TimeRanges {
    const end = this.bufferedEnd;
    return { length: end > 0 ? 1 : 0, start: () => 0, end: () => end } as TimeRanges;
  }

  appendBuffer(data: BufferSource): void {
    if (this.refuseAppends > 0) {
      this.refuseAppends -= 1;
      throw new DOMException("The buffer is full.", "QuotaExceededError");
    }
    this.updating = true;
    this.appended.push(new Uint8Array(data as ArrayBuffer));
  }

  remove(start: number, end: number): void {
    this.updating = true;
    this.removed.push([start, end]);
  }

  /** The append or removal in progress ends. */
  finishUpdate(): void {
    this.updating = false;
    this.dispatchEvent(new Event("updateend"));
  }
}

export class FakeMediaSource extends EventTarget {
  static instances: FakeMediaSource[] = [];
  static supported = true;
  static isTypeSupported(type: string): boolean {
    return FakeMediaSource.supported && type === "audio/mpeg";
  }
  readyState: "closed" | "open" | "ended" = "closed";
  buffers: FakeSourceBuffer[] = [];
  ended = 0;

  constructor() {
    super();
    FakeMediaSource.instances.push(this);
  }

  addSourceBuffer(): FakeSourceBuffer {
    const buffer = new FakeSourceBuffer();
    this.buffers.push(buffer);
    return buffer;
  }

  removeSourceBuffer(): void {}

  endOfStream(): void {
    this.ended += 1;
    this.readyState = "ended";
  }

  open(): void {
    this.readyState = "open";
    this.dispatchEvent(new Event("sourceopen"));
  }
}

export class FakeAudio extends EventTarget {
  static instances: FakeAudio[] = [];
  src = "";
  playbackRate = 1;
  volume = 1;
  preload = "";
  currentTime = 0;
  paused = true;
  plays = 0;
  error: { message: string } | null = null;
  onended: (() => void) | null = null;
  onerror: (() => void) | null = null;
  refusePlay: Error | null = null;

  constructor() {
    super();
    FakeAudio.instances.push(this);
  }

  play(): Promise<void> {
    this.plays += 1;
    if (this.refusePlay) return Promise.reject(this.refusePlay);
    this.paused = false;
    return Promise.resolve();
  }

  pause(): void {
    this.paused = true;
  }

  load(): void {}

  removeAttribute(name: string): void {
    if (name === "src") this.src = "";
  }

  /** Playback reached the end. */
  end(): void {
    this.onended?.();
    this.dispatchEvent(new Event("ended"));
  }
}

export function fakeMediaEnvironment(options: { mediaSource?: boolean } = {}): AudioPlayerEnvironment & { urls: string[]; revoked: string[] } {
  FakeMediaSource.instances = [];
  FakeMediaSource.supported = true;
  FakeAudio.instances = [];
  const urls: string[] = [];
  const revoked: string[] = [];
  return {
    MediaSource: options.mediaSource === false ? undefined : (FakeMediaSource as unknown as AudioPlayerEnvironment["MediaSource"]),
    createAudio: () => new FakeAudio() as unknown as HTMLAudioElement,
    createObjectURL: () => {
      const url = `blob:fake/${urls.length + 1}`;
      urls.push(url);
      return url;
    },
    revokeObjectURL: (url) => revoked.push(url),
    urls,
    revoked,
  };
}
