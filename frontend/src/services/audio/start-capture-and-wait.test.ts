import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AudioCaptureEvents } from "./audio-capture-service";
import { EventEmitter } from "./event-emitter";
import { startCaptureAndWait } from "./start-capture-and-wait";

let emitter: EventEmitter<AudioCaptureEvents>;
let order: string[];
let stop: ReturnType<typeof vi.fn<() => Promise<void>>>;

function listeners(): number {
  return (["start", "stop", "error", "data"] as const).reduce((sum, name) => sum + emitter.listenerCount(name), 0);
}

/** Records when the promise settles, relative to the stop calls. */
function track(promise: Promise<void>): Promise<void> {
  return promise.then(
    () => void order.push("resolved"),
    (error: unknown) => {
      order.push("rejected");
      throw error;
    },
  );
}

beforeEach(() => {
  vi.useFakeTimers();
  emitter = new EventEmitter<AudioCaptureEvents>();
  order = [];
  stop = vi.fn<() => Promise<void>>(async () => {
    order.push("stop called");
    await Promise.resolve();
    order.push("stop settled");
  });
});

afterEach(() => {
  vi.useRealTimers();
});

describe("startCaptureAndWait", () => {
  it('resolves on "start", removes its listeners and its timer, and never stops', async () => {
    const start = vi.fn(() => emitter.emit("start"));
    await track(startCaptureAndWait(emitter, start, stop, null, 15000));
    expect(start).toHaveBeenCalledTimes(1);
    expect(order).toEqual(["resolved"]);
    expect(listeners()).toBe(0);
    expect(vi.getTimerCount()).toBe(0);
  });

  it.each([
    { name: "an error event", act: () => emitter.emit("error", new Error("Permission denied")), message: "Permission denied" },
    { name: "a stop event", act: () => emitter.emit("stop"), message: "Audio capture stopped" },
    { name: "the time-out", act: () => vi.advanceTimersByTime(15000), message: "Audio capture start timed out" },
  ])("rejects on $name after awaiting stop", async ({ act, message }) => {
    const waiting = track(startCaptureAndWait(emitter, () => {}, stop, null, 15000));
    const caught = waiting.then(() => new Error("resolved"), (error: Error) => error);
    vi.advanceTimersByTime(14999);
    expect(order).toEqual([]);
    act();
    const error = await caught;
    expect(error).toBeInstanceOf(Error);
    expect(error.message).toBe(message);
    expect(order).toEqual(["stop called", "stop settled", "rejected"]);
    expect(listeners()).toBe(0);
    expect(vi.getTimerCount()).toBe(0);
  });

  it("an abort during the wait rejects with an AbortError \"Cancelled\"", async () => {
    const controller = new AbortController();
    const caught = startCaptureAndWait(emitter, () => {}, stop, controller.signal).then(() => new DOMException("resolved"), (error: DOMException) => error);
    controller.abort();
    const error = await caught;
    expect([error.name, error.message]).toEqual(["AbortError", "Cancelled"]);
    expect(stop).toHaveBeenCalledTimes(1);
  });

  it("an already aborted signal never calls start: it awaits the stop and rejects with an AbortError", async () => {
    const controller = new AbortController();
    controller.abort();
    const start = vi.fn();
    const caught = track(startCaptureAndWait(emitter, start, stop, controller.signal)).then(() => new DOMException("resolved"), (error: DOMException) => error);
    const error = await caught;
    expect(error.name).toBe("AbortError");
    expect(start).not.toHaveBeenCalled();
    expect(order).toEqual(["stop called", "stop settled", "rejected"]);
    expect(listeners()).toBe(0);
  });

  it.each([
    { name: "throws an Error", start: () => {
      throw new Error("no host");
    }, message: "no host" },
    { name: "throws a text", start: () => {
      throw "bridge refused";
    }, message: "bridge refused" },
    { name: "returns a rejected promise", start: () => Promise.reject("later refusal"), message: "later refusal" },
  ])("rejects with what start $name, as an Error", async ({ start, message }) => {
    const error = await startCaptureAndWait(emitter, start, stop).then(() => new Error("resolved"), (e: Error) => e);
    expect(error).toBeInstanceOf(Error);
    expect(error.message).toBe(message);
    expect(stop).toHaveBeenCalledTimes(1);
  });

  it("still rejects with the original error when stop itself fails, and settles only once", async () => {
    const failingStop = vi.fn(() => Promise.reject(new Error("stop failed")));
    const caught = startCaptureAndWait(emitter, () => {}, failingStop).then(() => new Error("resolved"), (e: Error) => e);
    emitter.emit("error", new Error("first"));
    emitter.emit("error", new Error("second"));
    emitter.emit("start");
    expect((await caught).message).toBe("first");
    expect(failingStop).toHaveBeenCalledTimes(1);
  });
});
