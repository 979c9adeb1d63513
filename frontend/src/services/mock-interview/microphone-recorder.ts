/**
 * MicrophoneRecorder: the mock interview's microphone as 16 kHz mono s16le
 * PCM blocks of about 200 ms. It runs the capture worklet "my-processor"
 * (src/worklets, the same resampler as the live session: it carries its
 * position across render blocks, so 48 kHz input gives 16,000 samples a
 * second), loaded by its built address because worklets are scripts and the
 * page's policy allows scripts from its own origin only.
 *
 * Each recording has its own audio context, closed when the recording ends,
 * so no context outlives its turn.
 */
import { pcm16kWorkletUrl } from "@/worklets/worklet-url";
import { PCM16K_PROCESSOR_NAME, type Pcm16kMessage } from "@/worklets/pcm16k-encoder";

export const recorderSampleRate = 16000;

/** What the recorder needs from the page; tests pass fakes. */
export interface RecorderEnvironment {
  getUserMedia(constraints: MediaStreamConstraints): Promise<MediaStream>;
  createAudioContext(options?: AudioContextOptions): AudioContext;
  createWorkletNode(context: AudioContext, name: string, options: AudioWorkletNodeOptions): AudioWorkletNode;
  workletUrl: string;
}

function browserEnvironment(): RecorderEnvironment {
  return {
    getUserMedia: (constraints) => {
      const devices = globalThis.navigator?.mediaDevices;
      if (!devices?.getUserMedia) return Promise.reject(new DOMException("No microphone interface", "NotFoundError"));
      return devices.getUserMedia(constraints);
    },
    createAudioContext: (options) => new AudioContext(options),
    createWorkletNode: (context, name, options) => new AudioWorkletNode(context, name, options),
    workletUrl: pcm16kWorkletUrl,
  };
}

interface Recording {
  stream: MediaStream | null;
  context: AudioContext | null;
  source: MediaStreamAudioSourceNode | null;
  node: AudioWorkletNode | null;
  gain: GainNode | null;
}

export class MicrophoneRecorder {
  private recording: Recording | null = null;
  private active = false;
  private readonly env: RecorderEnvironment;

  constructor(env: RecorderEnvironment = browserEnvironment()) {
    this.env = env;
  }

  isRecordingActive(): boolean {
    return this.active;
  }

  /** Opens the microphone and calls `onData` with each block while recording. Any failure releases everything and rethrows. */
  async startRecording(onData: (block: ArrayBuffer) => void): Promise<void> {
    this.release();
    const recording: Recording = { stream: null, context: null, source: null, node: null, gain: null };
    this.recording = recording;
    try {
      // The audio graph is made ready before the microphone opens: what the
      // user says from the moment it opens reaches the worklet, instead of
      // being lost while the worklet's module loads (which takes seconds on a
      // busy machine).
      try {
        recording.context = this.env.createAudioContext({ sampleRate: recorderSampleRate });
      } catch {
        // The page cannot run a context at 16 kHz: its default rate, resampled by the worklet.
        recording.context = this.env.createAudioContext();
      }
      const context = recording.context;
      await context.audioWorklet.addModule(this.env.workletUrl);
      if (this.recording !== recording) throw new DOMException("The recording was stopped", "AbortError");
      recording.stream = await this.env.getUserMedia({
        audio: { channelCount: 1, sampleRate: 44100, echoCancellation: true, noiseSuppression: true },
      });
      if (this.recording !== recording) throw new DOMException("The recording was stopped", "AbortError");
      if (recording.stream.getAudioTracks().length === 0) throw new DOMException("No audio track", "NotFoundError");
      recording.source = context.createMediaStreamSource(recording.stream);
      recording.node = this.env.createWorkletNode(context, PCM16K_PROCESSOR_NAME, { numberOfInputs: 1, numberOfOutputs: 1, outputChannelCount: [1] });
      recording.gain = context.createGain();
      recording.gain.gain.value = 0;
      recording.node.port.onmessage = (event: MessageEvent<Pcm16kMessage>) => {
        if (!this.active || this.recording !== recording) return;
        const data = event.data?.audioData;
        if (!(data instanceof Int8Array) || data.byteLength === 0) return;
        onData(data.buffer.slice(data.byteOffset, data.byteOffset + data.byteLength) as ArrayBuffer);
      };
      recording.source.connect(recording.node);
      recording.node.connect(recording.gain);
      recording.gain.connect(context.destination);
      if (context.state === "suspended") await context.resume();
      this.active = true;
    } catch (error) {
      if (this.recording === recording) this.release();
      else releaseRecording(recording);
      throw error;
    }
  }

  stopRecording(): void {
    this.active = false;
    this.release();
  }

  cleanup(): void {
    this.stopRecording();
  }

  private release(): void {
    const recording = this.recording;
    this.recording = null;
    this.active = false;
    if (recording) releaseRecording(recording);
  }
}

function releaseRecording(recording: Recording): void {
  for (const track of recording.stream?.getTracks() ?? []) track.stop();
  if (recording.node) recording.node.port.onmessage = null;
  for (const node of [recording.source, recording.node, recording.gain]) {
    try {
      node?.disconnect();
    } catch {
      // Not connected yet.
    }
  }
  const context = recording.context;
  if (context && context.state !== "closed") void context.close().catch(() => undefined);
  recording.stream = null;
  recording.context = null;
}
