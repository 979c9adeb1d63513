/**
 * Starts a capture and waits for its outcome: resolves on "start"; rejects on
 * "error" (with its error), on "stop" ("Audio capture stopped"), on abort (a
 * DOMException "Cancelled" named "AbortError", also for a signal aborted
 * before the call, in which case `start` is never called), after `timeoutMs`
 * ("Audio capture start timed out") or with what `start` throws. Settles once;
 * settling removes its listeners and its timer, and a rejection first awaits
 * `stop` (whatever its outcome) so no capture is left running.
 */
import type { AudioCaptureEvents } from "./audio-capture-service";
import type { EventEmitter } from "./event-emitter";

export const captureStartTimeoutMs = 15000;

type CaptureEmitter = Pick<EventEmitter<AudioCaptureEvents>, "on" | "off">;

function asError(value: unknown): Error {
  return value instanceof Error ? value : new Error(typeof value === "string" ? value : String(value));
}

export function startCaptureAndWait(
  emitter: CaptureEmitter,
  start: () => unknown,
  stop: () => unknown,
  signal?: AbortSignal | null,
  timeoutMs: number = captureStartTimeoutMs,
): Promise<void> {
  return new Promise<void>((resolve, reject) => {
    let settled = false;
    let timer: ReturnType<typeof setTimeout> | undefined;

    const onStart = () => succeed();
    const onError = (error: Error) => fail(error);
    const onStop = () => fail(new Error("Audio capture stopped"));
    const onAbort = () => fail(new DOMException("Cancelled", "AbortError"));

    const cleanup = () => {
      emitter.off("start", onStart);
      emitter.off("error", onError);
      emitter.off("stop", onStop);
      signal?.removeEventListener("abort", onAbort);
      if (timer !== undefined) clearTimeout(timer);
    };
    function succeed() {
      if (settled) return;
      settled = true;
      cleanup();
      resolve();
    }
    function fail(error: Error) {
      if (settled) return;
      settled = true;
      cleanup();
      Promise.resolve()
        .then(() => stop())
        .catch(() => {})
        .then(() => reject(error));
    }

    if (signal?.aborted) {
      onAbort();
      return;
    }
    emitter.on("start", onStart);
    emitter.on("error", onError);
    emitter.on("stop", onStop);
    signal?.addEventListener("abort", onAbort, { once: true });
    timer = setTimeout(() => fail(new Error("Audio capture start timed out")), timeoutMs);
    try {
      const result = start();
      if (result && typeof (result as Promise<unknown>).then === "function") {
        (result as Promise<unknown>).then(undefined, (error: unknown) => fail(asError(error)));
      }
    } catch (error) {
      fail(asError(error));
    }
  });
}
