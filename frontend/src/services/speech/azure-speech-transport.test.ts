/**
 * AzureSpeechTransport with the vendor library replaced at its module
 * boundary (the real library against the stand-in runs in the browser
 * end-to-end tests): configuration, results, duplicates, pacing, backlog
 * limits, finish and close. The clock is the test's.
 */
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const sdk = vi.hoisted(() => {
  class FakePushStream {
    written: number[] = [];
    closed = 0;
    write(buffer: ArrayBuffer) {
      this.written.push(buffer.byteLength);
    }
    close() {
      this.closed += 1;
    }
  }
  class FakeRecognizer {
    static last: FakeRecognizer | null = null;
    static startFails = false;
    authorizationToken = "";
    closed = 0;
    phrases: string[] = [];
    weight: number | null = null;
    sessionStarted: ((s: unknown, e: unknown) => void) | null = null;
    recognizing: ((s: unknown, e: unknown) => void) | null = null;
    recognized: ((s: unknown, e: unknown) => void) | null = null;
    sessionStopped: ((s: unknown, e: unknown) => void) | null = null;
    canceled: ((s: unknown, e: unknown) => void) | null = null;
    constructor(
      readonly config: { properties: Map<number, string>; speechRecognitionLanguage: string; token: string; region: string },
      readonly audio: { stream: FakePushStream },
    ) {
      FakeRecognizer.last = this;
    }
    startContinuousRecognitionAsync(_ok?: () => void, failed?: (e: string) => void) {
      if (FakeRecognizer.startFails) failed?.("no connection");
    }
    close() {
      this.closed += 1;
    }
  }
  return {
    FakePushStream,
    FakeRecognizer,
    PropertyId: { SpeechServiceConnection_Endpoint: 1, Speech_SegmentationSilenceTimeoutMs: 31 },
    ResultReason: { RecognizingSpeech: 2, RecognizedSpeech: 3, NoMatch: 0 },
    CancellationReason: { Error: 0, EndOfStream: 1 },
  };
});

vi.mock("microsoft-cognitiveservices-speech-sdk", () => ({
  PropertyId: sdk.PropertyId,
  ResultReason: sdk.ResultReason,
  CancellationReason: sdk.CancellationReason,
  SpeechConfig: {
    fromAuthorizationToken: (token: string, region: string) => {
      const properties = new Map<number, string>();
      return { token, region, properties, speechRecognitionLanguage: "", setProperty: (id: number, value: string) => properties.set(id, value) };
    },
  },
  AudioStreamFormat: { getWaveFormatPCM: (rate: number, bits: number, channels: number) => ({ rate, bits, channels }) },
  AudioInputStream: { createPushStream: () => new sdk.FakePushStream() },
  AudioConfig: { fromStreamInput: (stream: unknown) => ({ stream }) },
  SpeechRecognizer: sdk.FakeRecognizer,
  PhraseListGrammar: {
    fromRecognizer: (recognizer: InstanceType<typeof sdk.FakeRecognizer>) => ({
      addPhrase: (phrase: string) => recognizer.phrases.push(phrase),
      setWeight: (weight: number) => (recognizer.weight = weight),
    }),
  },
}));

import { AzureSpeechTransport, type AzureSentence } from "./azure-speech-transport";

let now = 0;
let log: (string | AzureSentence)[];

function create(fields: Record<string, unknown> = {}, endpoint: string | null = null) {
  const transport = new AzureSpeechTransport(
    { token: "azure-token", region: "westus2", language: "en-US", ...fields },
    {
      started: () => log.push("started"),
      sentence: (sentence) => log.push(sentence),
      stopped: () => log.push("stopped"),
      failed: (message) => log.push(`failed: ${message}`),
    },
    { endpoint, now: () => now },
  );
  const recognizer = sdk.FakeRecognizer.last!;
  return { transport, recognizer, stream: recognizer.audio.stream };
}

function result(text: string, offset: number, duration: number, reason = sdk.ResultReason.RecognizedSpeech, resultId = "r1") {
  return { result: { text, offset, duration, reason, resultId } };
}

beforeEach(() => {
  vi.useFakeTimers();
  now = 1000;
  log = [];
  sdk.FakeRecognizer.startFails = false;
});

afterEach(() => {
  vi.useRealTimers();
});

describe("AzureSpeechTransport: setting up", () => {
  it("configures language, silence, phrases and the endpoint; defaults apply when absent", () => {
    const { recognizer } = create({ phrases: ["hash map", 3, "B-tree"], phrase_weight: 1.5, segmentation_silence_ms: 500 }, "ws://127.0.0.1:8002/speech");
    expect(recognizer.config).toMatchObject({ token: "azure-token", region: "westus2", speechRecognitionLanguage: "en-US" });
    expect(recognizer.config.properties.get(sdk.PropertyId.Speech_SegmentationSilenceTimeoutMs)).toBe("500");
    expect(recognizer.config.properties.get(sdk.PropertyId.SpeechServiceConnection_Endpoint)).toBe("ws://127.0.0.1:8002/speech");
    expect([recognizer.phrases, recognizer.weight]).toEqual([["hash map", "B-tree"], 1.5]);

    const plain = create({ phrases: ["x"] }).recognizer;
    expect(plain.config.properties.get(sdk.PropertyId.Speech_SegmentationSilenceTimeoutMs)).toBe("800");
    expect(plain.config.properties.has(sdk.PropertyId.SpeechServiceConnection_Endpoint)).toBe(false);
    expect(plain.weight).toBe(1);
  });

  it.each([
    { token: "", region: "westus2" },
    { token: "t", region: "centralindia" },
    { token: "t", region: "" },
    { token: undefined, region: "japaneast" },
  ])("token $token in region $region is refused", ({ token, region }) => {
    expect(() => create({ token, region })).toThrow("Invalid Azure speech authorization");
  });

  it.each(["westus2", "westeurope", "northeurope", "swedencentral", "japaneast", "southeastasia"])("region %s is accepted", (region) => {
    expect(() => create({ region })).not.toThrow();
  });

  it('a failing start reports "Azure speech could not start"', () => {
    sdk.FakeRecognizer.startFails = true;
    create();
    expect(log).toEqual(["failed: Azure speech could not start"]);
  });
});

describe("AzureSpeechTransport: results", () => {
  it("turns partials and finals into sentences in milliseconds and drops a final seen before", () => {
    const { recognizer } = create();
    recognizer.sessionStarted!(null, {});
    recognizer.recognizing!(null, result("What", 5_000_000, 2_000_000, sdk.ResultReason.RecognizedSpeech));
    recognizer.recognizing!(null, result("", 5_000_000, 0));
    recognizer.recognized!(null, result("What is a hash map?", 5_000_000, 15_000_000));
    recognizer.recognized!(null, result("What is a hash map?", 5_000_000, 15_000_000));
    recognizer.recognized!(null, result("", 30_000_000, 1_000_000));
    recognizer.recognized!(null, result("noise", 30_000_000, 1_000_000, sdk.ResultReason.NoMatch));
    recognizer.recognized!(null, result("What is a hash map?", 40_000_000, 15_000_000, sdk.ResultReason.RecognizedSpeech, "r2"));
    expect(log).toEqual([
      "started",
      { text: "What", begin_time: 500, end_time: null, sentence_end: false },
      { text: "What is a hash map?", begin_time: 500, end_time: 2000, sentence_end: true },
      { text: "What is a hash map?", begin_time: 4000, end_time: 5500, sentence_end: true },
    ]);
  });

  it("remembers the last 256 finals only", () => {
    const { recognizer } = create();
    for (let i = 0; i < 257; i++) recognizer.recognized!(null, result(`s${i}`, i, 1, sdk.ResultReason.RecognizedSpeech, `id${i}`));
    recognizer.recognized!(null, result("s0", 0, 1, sdk.ResultReason.RecognizedSpeech, "id0"));
    recognizer.recognized!(null, result("s256", 256, 1, sdk.ResultReason.RecognizedSpeech, "id256"));
    expect(log).toHaveLength(258);
  });

  it("reports an error cancellation and the stop; nothing after the close", () => {
    const { transport, recognizer } = create();
    recognizer.canceled!(null, { reason: sdk.CancellationReason.EndOfStream });
    recognizer.canceled!(null, { reason: sdk.CancellationReason.Error });
    recognizer.sessionStopped!(null, {});
    transport.close();
    recognizer.recognized!(null, result("late", 0, 1));
    recognizer.sessionStopped!(null, {});
    recognizer.canceled!(null, { reason: sdk.CancellationReason.Error });
    expect(log).toEqual(["failed: Azure speech connection failed or account quota was reached", "stopped"]);
  });

  it("renews the recogniser's token; an empty one throws", () => {
    const { transport, recognizer } = create();
    transport.renew("fresh");
    expect(recognizer.authorizationToken).toBe("fresh");
    expect(() => transport.renew("")).toThrow("Invalid speech token refresh");
  });
});

describe("AzureSpeechTransport: pacing", () => {
  it("writes a 2 s burst at once, then real time, retrying the backlog every 20 ms", () => {
    const { transport, stream } = create();
    transport.send(new Uint8Array(64_000 + 6_400));
    expect(stream.written).toEqual([64_000]);
    expect(transport.pendingBytes).toBe(6_400);
    now += 20;
    vi.advanceTimersByTime(20);
    expect(stream.written).toEqual([64_000, 640]);
    now += 180;
    vi.advanceTimersByTime(20);
    expect(stream.written).toEqual([64_000, 640, 5_760]);
    expect([transport.pendingBytes, vi.getTimerCount()]).toEqual([0, 0]);
  });

  it("writes only even byte counts when the budget is odd", () => {
    const { transport, stream } = create();
    transport.send(new Uint8Array(64_000));
    now += 0.05; // 1.6 bytes of budget: nothing yet
    transport.send(new Uint8Array(4));
    expect(stream.written).toEqual([64_000]);
    now += 0.05; // 3.2 bytes: 2 go out
    vi.advanceTimersByTime(20);
    expect(stream.written).toEqual([64_000, 2]);
  });

  it("takes a view's exact bytes, ignores empty chunks and refuses odd ones", () => {
    const { transport, stream } = create();
    const buffer = new Uint8Array(100).buffer;
    transport.send(new Int16Array(buffer, 10, 20));
    transport.send(new Uint8Array(0));
    expect(stream.written).toEqual([40]);
    expect(() => transport.send(new Uint8Array(3))).toThrow("Speech audio must be 16-bit PCM");
  });

  it("accepts a backlog of 512,000 bytes and refuses more", () => {
    const { transport } = create();
    transport.send(new Uint8Array(64_000));
    transport.send(new Uint8Array(512_000));
    expect(transport.pendingBytes).toBe(512_000);
    expect(() => transport.send(new Uint8Array(2))).toThrow("Speech connection cannot keep up with audio");
  });

  it("finish with 2 s queued returns 2,000 ms, takes no more audio and closes the input once drained", () => {
    const { transport, stream } = create();
    transport.send(new Uint8Array(64_000));
    transport.send(new Uint8Array(64_000));
    expect(transport.finish()).toBe(2000);
    expect(transport.finish()).toBe(0);
    transport.send(new Uint8Array(2));
    expect(stream.closed).toBe(0);
    now += 2000;
    vi.advanceTimersByTime(20);
    expect(stream.written).toEqual([64_000, 64_000]);
    expect(stream.closed).toBe(1);
  });

  it("finish with nothing queued closes the input at once; close stops the drain and closes everything once", () => {
    const first = create();
    expect(first.transport.finish()).toBe(0);
    expect(first.stream.closed).toBe(1);

    const { transport, stream, recognizer } = create();
    transport.send(new Uint8Array(64_000 + 640));
    transport.close();
    transport.close();
    expect([transport.pendingBytes, vi.getTimerCount(), stream.closed, recognizer.closed]).toEqual([0, 0, 1, 1]);
    transport.send(new Uint8Array(2));
    expect(transport.finish()).toBe(0);
  });
});
