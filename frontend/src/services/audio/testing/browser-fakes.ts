/**
 * Fakes of the browser's media-capture and Web Audio objects for the capture
 * service's tests: streams and tracks, an audio context with its worklet
 * loader, the worklet node with its port.
 */
import { vi } from "vitest";
import type { AudioCaptureEvents, AudioCaptureService, BrowserAudioEnvironment } from "../audio-capture-service";

export class FakeTrack {
  readonly stop = vi.fn(() => {
    this.readyState = "ended";
  });
  readyState: "live" | "ended" = "live";
  private readonly listeners = new Map<string, (() => void)[]>();
  constructor(readonly kind: "audio" | "video") {}
  addEventListener(type: string, listener: () => void) {
    this.listeners.set(type, [...(this.listeners.get(type) ?? []), listener]);
  }
  /** The browser ends the track (the user stopped sharing, the device went away). */
  end() {
    this.readyState = "ended";
    const listeners = this.listeners.get("ended") ?? [];
    this.listeners.delete("ended");
    for (const listener of listeners) listener();
  }
}

export class FakeStream {
  constructor(readonly tracks: FakeTrack[]) {}
  getTracks() {
    return [...this.tracks];
  }
  getAudioTracks() {
    return this.tracks.filter((track) => track.kind === "audio");
  }
}

export class FakeNode {
  readonly port: { onmessage: ((event: { data: unknown }) => void) | null; onmessageerror: unknown } = {
    onmessage: null,
    onmessageerror: null,
  };
  onprocessorerror: unknown = null;
  readonly connect = vi.fn();
  readonly disconnect = vi.fn();
  constructor(
    readonly name: string,
    readonly options: AudioWorkletNodeOptions,
  ) {}
  /** A message of the processor, as the page receives it. */
  post(data: unknown) {
    this.port.onmessage?.({ data });
  }
}

export class FakeContext {
  state: AudioContextState = "running";
  readonly destination = { name: "destination" };
  readonly gains: { gain: { value: number }; connect: ReturnType<typeof vi.fn>; disconnect: ReturnType<typeof vi.fn> }[] = [];
  readonly sources: { stream: unknown; connect: ReturnType<typeof vi.fn>; disconnect: ReturnType<typeof vi.fn> }[] = [];
  readonly audioWorklet = { addModule: vi.fn((_url: string) => Promise.resolve()) };
  readonly close = vi.fn(() => {
    this.state = "closed";
    return Promise.resolve();
  });
  resume = vi.fn(() => {
    this.state = "running";
    return Promise.resolve();
  });
  suspend = vi.fn(() => {
    this.state = "suspended";
    return Promise.resolve();
  });
  constructor(readonly options?: AudioContextOptions) {}
  createMediaStreamSource(stream: unknown) {
    const source = { stream, connect: vi.fn(), disconnect: vi.fn() };
    this.sources.push(source);
    return source;
  }
  createGain() {
    const gain = { gain: { value: 1 }, connect: vi.fn(), disconnect: vi.fn() };
    this.gains.push(gain);
    return gain;
  }
}

export interface FakeBrowser {
  environment: BrowserAudioEnvironment;
  getUserMedia: ReturnType<typeof vi.fn>;
  getDisplayMedia: ReturnType<typeof vi.fn>;
  contexts: FakeContext[];
  nodes: FakeNode[];
  streamsBuilt: unknown[][];
  /** Makes the next AudioContext constructor with options throw. */
  refuseRateOnce(): void;
  /** Called for every new context before the service sees it. */
  onContext?: (context: FakeContext) => void;
}

export function fakeBrowser(options: { withoutDisplayMedia?: boolean; stream?: () => FakeStream } = {}): FakeBrowser {
  const makeStream = options.stream ?? (() => new FakeStream([new FakeTrack("audio")]));
  let refuseRate = false;
  const fake: FakeBrowser = {
    getUserMedia: vi.fn(async (_constraints: MediaStreamConstraints) => makeStream()),
    getDisplayMedia: vi.fn(async (_constraints: MediaStreamConstraints) => makeStream()),
    contexts: [],
    nodes: [],
    streamsBuilt: [],
    refuseRateOnce: () => {
      refuseRate = true;
    },
    environment: undefined as unknown as BrowserAudioEnvironment,
  };
  fake.environment = {
    mediaDevices: () =>
      (options.withoutDisplayMedia
        ? { getUserMedia: fake.getUserMedia }
        : { getUserMedia: fake.getUserMedia, getDisplayMedia: fake.getDisplayMedia }) as unknown as MediaDevices,
    createAudioContext: (contextOptions) => {
      if (contextOptions && refuseRate) {
        refuseRate = false;
        throw new DOMException("sample rate not supported", "NotSupportedError");
      }
      const context = new FakeContext(contextOptions);
      fake.contexts.push(context);
      fake.onContext?.(context);
      return context as unknown as AudioContext;
    },
    createMediaStream: (tracks) => {
      fake.streamsBuilt.push(tracks);
      return { tracks } as unknown as MediaStream;
    },
    createWorkletNode: (_context, name, nodeOptions) => {
      const node = new FakeNode(name, nodeOptions);
      fake.nodes.push(node);
      return node as unknown as AudioWorkletNode;
    },
    workletUrl: "/assets/audio-worklet-test.js",
  };
  return fake;
}

export type RecordedEvent = { type: keyof AudioCaptureEvents; payload?: unknown };

/** Records every event of a service in order. */
export function recordEvents(service: AudioCaptureService): RecordedEvent[] {
  const events: RecordedEvent[] = [];
  for (const type of ["start", "stop", "data", "error"] as const) {
    service.emitter.on(type, (payload: unknown) => events.push(payload === undefined ? { type } : { type, payload }));
  }
  return events;
}

/** Polls `condition` on the microtask and timer queues (real timers) until it holds, or fails after `timeoutMs`. */
export async function until(condition: () => boolean, timeoutMs = 2000): Promise<void> {
  const deadline = Date.now() + timeoutMs;
  while (!condition()) {
    if (Date.now() > deadline) throw new Error("condition not reached in time");
    await new Promise((resolve) => setTimeout(resolve, 1));
  }
}
