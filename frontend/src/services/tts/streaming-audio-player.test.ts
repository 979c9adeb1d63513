// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { StreamingAudioPlayer } from "./streaming-audio-player";
import { FakeAudio, FakeMediaSource, fakeMediaEnvironment } from "./testing/fake-media";

const bytes = (...values: number[]) => new Uint8Array(values);

afterEach(() => vi.restoreAllMocks());

describe("StreamingAudioPlayer", () => {
  it.each([
    [3, 2],
    [0.2, 0.5],
    [1.25, 1.25],
    [Number.NaN, 1],
    [Number.POSITIVE_INFINITY, 1],
    ["fast", 1],
  ])("setPlaybackRate(%s) gives %s, also on the element that plays", async (rate, expected) => {
    const player = new StreamingAudioPlayer(fakeMediaEnvironment());
    await player.playAudio(bytes(1));
    player.setPlaybackRate(rate);
    expect(player.playbackRate).toBe(expected);
    expect(FakeAudio.instances[0]!.playbackRate).toBe(expected);
  });

  it("appends segments one at a time in sequence mode and ends the stream once the queue is appended", async () => {
    const player = new StreamingAudioPlayer(fakeMediaEnvironment());
    await player.playAudio(bytes(1, 2));
    await player.playAudio(bytes(3));
    const source = FakeMediaSource.instances[0]!;
    source.open();
    const buffer = source.buffers[0]!;
    expect(buffer.mode).toBe("sequence");
    expect(buffer.appended).toEqual([bytes(1, 2)]);
    expect(FakeAudio.instances[0]!.plays).toBe(1);
    player.finalizeStream();
    expect(source.ended).toBe(0);
    buffer.finishUpdate();
    expect(buffer.appended).toEqual([bytes(1, 2), bytes(3)]);
    buffer.finishUpdate();
    expect(source.ended).toBe(1);
  });

  it("keeps a segment a full buffer refused and appends it after old audio was removed", async () => {
    const player = new StreamingAudioPlayer(fakeMediaEnvironment());
    await player.playAudio(bytes(1));
    const source = FakeMediaSource.instances[0]!;
    source.open();
    const buffer = source.buffers[0]!;
    const audio = FakeAudio.instances[0]!;
    audio.currentTime = 5;
    buffer.bufferedEnd = 20;
    buffer.refuseAppends = 1;
    buffer.finishUpdate();
    await player.playAudio(bytes(2));
    expect(buffer.removed).toEqual([[0, 4]]);
    expect(player.audioQueue).toEqual([bytes(2)]);
    buffer.finishUpdate();
    expect(buffer.appended).toEqual([bytes(1), bytes(2)]);
    expect(player.audioQueue).toEqual([]);
  });

  it("retries a refused segment when playback moves on, without removing audio still ahead", async () => {
    const player = new StreamingAudioPlayer(fakeMediaEnvironment());
    await player.playAudio(bytes(1));
    const source = FakeMediaSource.instances[0]!;
    source.open();
    const buffer = source.buffers[0]!;
    buffer.finishUpdate();
    buffer.bufferedEnd = 4;
    buffer.refuseAppends = 1;
    await player.playAudio(bytes(2));
    expect(buffer.removed).toEqual([]);
    expect(player.audioQueue).toEqual([bytes(2)]);
    FakeAudio.instances[0]!.dispatchEvent(new Event("timeupdate"));
    expect(buffer.appended).toEqual([bytes(1), bytes(2)]);
  });

  it("an empty segment throws", async () => {
    await expect(new StreamingAudioPlayer(fakeMediaEnvironment()).playAudio(new Uint8Array(0))).rejects.toThrow("Audio data is empty");
  });

  it("the element's end resolves the playback session and the next segment starts a new playback", async () => {
    const player = new StreamingAudioPlayer(fakeMediaEnvironment());
    await player.playAudio(bytes(1));
    FakeMediaSource.instances[0]!.open();
    const done = player.waitForPlaybackToEnd();
    FakeAudio.instances[0]!.end();
    await expect(done).resolves.toBeUndefined();
    expect(player.playing).toBe(false);
    await player.playAudio(bytes(2));
    expect(FakeMediaSource.instances).toHaveLength(2);
    expect(player.playing).toBe(true);
  });

  it("stopAudio releases waiters, pauses and resets the source", async () => {
    const env = fakeMediaEnvironment();
    const player = new StreamingAudioPlayer(env);
    await player.playAudio(bytes(1));
    FakeMediaSource.instances[0]!.open();
    const done = player.waitForPlaybackToEnd();
    player.stopAudio();
    await expect(done).resolves.toBeUndefined();
    expect(FakeAudio.instances[0]!.paused).toBe(true);
    expect(player.mediaSource).toBeNull();
    expect(env.revoked).toEqual(["blob:fake/1"]);
  });

  it("without media sources a segment plays as a whole file", async () => {
    const env = fakeMediaEnvironment({ mediaSource: false });
    const player = new StreamingAudioPlayer(env);
    expect(player.canStream()).toBe(false);
    const playing = player.playAudio(bytes(1, 2, 3));
    await Promise.resolve();
    const audio = FakeAudio.instances[0]!;
    expect(audio.plays).toBe(1);
    audio.end();
    await playing;
    expect(env.revoked).toEqual(["blob:fake/1"]);
  });

  it.each([
    [new DOMException("no gesture", "NotAllowedError"), "The browser blocked autoplay. Start audio playback manually."],
    [new Error("decoder gone"), "Audio playback failed: decoder gone"],
  ])("a refused whole-file start rejects with the right text (%s)", async (refusal, text) => {
    const env = fakeMediaEnvironment({ mediaSource: false });
    const player = new StreamingAudioPlayer(env);
    const original = env.createAudio;
    env.createAudio = () => {
      const audio = original() as unknown as FakeAudio;
      audio.refusePlay = refusal;
      return audio as unknown as HTMLAudioElement;
    };
    await expect(player.playCompleteAudio(bytes(1))).rejects.toThrow(text);
  });
});
