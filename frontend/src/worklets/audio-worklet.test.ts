import { afterEach, describe, expect, it, vi } from "vitest";

type Processor = { port: { postMessage: ReturnType<typeof vi.fn> }; process(inputs: Float32Array[][]): boolean };

/** Loads the worklet module in a stand-in of the worklet global scope. */
async function loadWorklet(rate: number): Promise<{ name: string; create: () => Processor }> {
  const registered: { name: string; ctor: new () => Processor }[] = [];
  class FakeProcessor {
    readonly port = { postMessage: vi.fn() };
  }
  vi.stubGlobal("sampleRate", rate);
  vi.stubGlobal("AudioWorkletProcessor", FakeProcessor);
  vi.stubGlobal("registerProcessor", (name: string, ctor: new () => Processor) => registered.push({ name, ctor }));
  vi.resetModules();
  await import("./audio-worklet");
  expect(registered).toHaveLength(1);
  const { name, ctor } = registered[0]!;
  return { name, create: () => new ctor() };
}

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("capture worklet module", () => {
  it('registers "my-processor", which posts 6,400-byte messages at 48 kHz every 75 blocks and transfers their buffers', async () => {
    const { name, create } = await loadWorklet(48000);
    expect(name).toBe("my-processor");
    const processor = create();
    for (let i = 0; i < 150; i++) expect(processor.process([[new Float32Array(128).fill(0.25)]])).toBe(true);
    expect(processor.port.postMessage).toHaveBeenCalledTimes(2);
    const [message, transfer] = processor.port.postMessage.mock.calls[1]!;
    expect(message.audioData).toBeInstanceOf(Int8Array);
    expect(message.audioData.length).toBe(6400);
    expect([message.sampleCount, message.bitCount]).toEqual([150, 150]);
    expect(transfer).toEqual([message.audioData.buffer]);
  });

  it("stops processing when its input has no channel", async () => {
    const { create } = await loadWorklet(16000);
    const processor = create();
    expect(processor.process([[]])).toBe(false);
    expect(processor.process([])).toBe(false);
    expect(processor.port.postMessage).not.toHaveBeenCalled();
  });
});
