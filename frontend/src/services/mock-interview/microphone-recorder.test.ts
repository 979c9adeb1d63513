// @vitest-environment jsdom
import { describe, expect, it, vi } from "vitest";
import { MicrophoneRecorder, type RecorderEnvironment } from "./microphone-recorder";

class FakeNode {
  connected: unknown[] = [];
  disconnects = 0;
  port = { onmessage: null as ((event: MessageEvent) => void) | null };
  gain = { value: 1 };
  connect(target: unknown) {
    this.connected.push(target);
  }
  disconnect() {
    this.disconnects += 1;
  }
}

class FakeContext {
  state: AudioContextState = "running";
  closes = 0;
  destination = {};
  nodes: FakeNode[] = [];
  audioWorklet = { addModule: vi.fn(async () => {}) };
  constructor(readonly options?: AudioContextOptions) {}
  createMediaStreamSource() {
    return this.node();
  }
  createGain() {
    return this.node();
  }
  node() {
    const node = new FakeNode();
    this.nodes.push(node);
    return node;
  }
  async resume() {}
  async close() {
    this.closes += 1;
    this.state = "closed";
  }
}

function environment(options: { refuse16k?: boolean; fail?: Error } = {}) {
  const contexts: FakeContext[] = [];
  const tracks: { stop: ReturnType<typeof vi.fn> }[] = [];
  const workletNodes: FakeNode[] = [];
  const env: RecorderEnvironment = {
    getUserMedia: vi.fn(async () => {
      if (options.fail) throw options.fail;
      const track = { stop: vi.fn() };
      tracks.push(track);
      return { getTracks: () => [track], getAudioTracks: () => [track] } as unknown as MediaStream;
    }),
    createAudioContext: (o) => {
      if (o?.sampleRate && options.refuse16k) throw new DOMException("rate", "NotSupportedError");
      const context = new FakeContext(o);
      contexts.push(context);
      return context as unknown as AudioContext;
    },
    createWorkletNode: () => {
      const node = new FakeNode();
      workletNodes.push(node);
      return node as unknown as AudioWorkletNode;
    },
    workletUrl: "/assets/audio-worklet.js",
  };
  return { env, contexts, tracks, workletNodes };
}

describe("MicrophoneRecorder", () => {
  it("asks for one echo-cancelled channel, runs the capture worklet in a 16 kHz context and hands over its blocks while recording", async () => {
    const { env, contexts, workletNodes } = environment();
    const recorder = new MicrophoneRecorder(env);
    const blocks: ArrayBuffer[] = [];
    await recorder.startRecording((block) => blocks.push(block));
    expect(env.getUserMedia).toHaveBeenCalledWith({ audio: { channelCount: 1, sampleRate: 44100, echoCancellation: true, noiseSuppression: true } });
    expect(contexts[0]!.options).toEqual({ sampleRate: 16000 });
    expect(contexts[0]!.audioWorklet.addModule).toHaveBeenCalledWith("/assets/audio-worklet.js");
    expect(recorder.isRecordingActive()).toBe(true);
    workletNodes[0]!.port.onmessage!(new MessageEvent("message", { data: { audioData: new Int8Array([1, 2, 3, 4]), sampleCount: 1, bitCount: 1 } }));
    expect(blocks.map((b) => [...new Int8Array(b)])).toEqual([[1, 2, 3, 4]]);
  });

  it("has one audio context per recording and closes it when the recording ends", async () => {
    const { env, contexts, tracks } = environment();
    const recorder = new MicrophoneRecorder(env);
    for (let turn = 0; turn < 3; turn++) {
      await recorder.startRecording(() => {});
      recorder.stopRecording();
    }
    expect(contexts).toHaveLength(3);
    expect(contexts.map((c) => [c.closes, c.state])).toEqual([
      [1, "closed"],
      [1, "closed"],
      [1, "closed"],
    ]);
    expect(tracks.every((t) => t.stop.mock.calls.length === 1)).toBe(true);
    expect(contexts.flatMap((c) => c.nodes).every((n) => n.disconnects === 1)).toBe(true);
  });

  it("falls back to the page's own rate when 16 kHz is refused", async () => {
    const { env, contexts } = environment({ refuse16k: true });
    await new MicrophoneRecorder(env).startRecording(() => {});
    expect(contexts.map((c) => c.options)).toEqual([undefined]);
  });

  it("a refused microphone rethrows and leaves nothing open", async () => {
    const { env, contexts } = environment({ fail: new DOMException("no", "NotAllowedError") });
    const recorder = new MicrophoneRecorder(env);
    await expect(recorder.startRecording(() => {})).rejects.toMatchObject({ name: "NotAllowedError" });
    expect(recorder.isRecordingActive()).toBe(false);
    expect(contexts.map((c) => c.state)).toEqual(["closed"]);
  });

  it("opens the microphone only once the worklet is loaded, so nothing said after it opens is lost", async () => {
    const { env, contexts } = environment();
    let loadedWhenOpened: boolean | undefined;
    const open = env.getUserMedia;
    env.getUserMedia = vi.fn(async (constraints: MediaStreamConstraints) => {
      loadedWhenOpened = contexts.length === 1 && loaded;
      return open(constraints);
    });
    let loaded = false;
    const create = env.createAudioContext;
    env.createAudioContext = (options?: AudioContextOptions) => {
      const context = create(options);
      const addModule = context.audioWorklet.addModule.bind(context.audioWorklet);
      (context.audioWorklet as { addModule: (url: string) => Promise<void> }).addModule = async (url: string) => {
        await addModule(url);
        loaded = true;
      };
      return context;
    };
    await new MicrophoneRecorder(env).startRecording(() => {});
    expect(loadedWhenOpened).toBe(true);
  });
});
