/**
 * The capture worklet: runs on the audio rendering thread, registered as
 * "my-processor". It takes the first channel of its first input and posts
 * {audioData, sampleCount, bitCount} messages of 16 kHz s16le PCM (see
 * Pcm16kEncoder) to the page through its port.
 *
 * Built as its own script (imported with ?worker&url as audio-worklet-<hash>.js), because a worklet
 * module is loaded by address and cannot share the page's chunks.
 */
import { Pcm16kEncoder, PCM16K_PROCESSOR_NAME } from "./pcm16k-encoder";

// The worklet global scope, which the DOM typings do not describe.
declare const sampleRate: number;
declare class AudioWorkletProcessor {
  readonly port: MessagePort;
  constructor();
}
declare function registerProcessor(name: string, processor: new () => AudioWorkletProcessor): void;

class Pcm16kWorkletProcessor extends AudioWorkletProcessor {
  private readonly encoder = new Pcm16kEncoder(sampleRate);

  process(inputs: Float32Array[][]): boolean {
    const block = inputs[0]?.[0];
    if (!block) return false;
    const message = this.encoder.process(block);
    if (message) this.port.postMessage(message, [message.audioData.buffer]);
    return true;
  }
}

registerProcessor(PCM16K_PROCESSOR_NAME, Pcm16kWorkletProcessor);
