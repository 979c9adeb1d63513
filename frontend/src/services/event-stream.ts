/**
 * The one reader of the service's event streams (answers, image answers,
 * diagnoses, translations, mock-interview turns).
 *
 * Framing follows the event-stream rules of the HTML standard: the body is
 * UTF-8 (one leading byte-order mark ignored, a character split across
 * chunks decoded whole); lines end at CR LF, LF or CR; a line starting with
 * ":" is a comment and no event; a line without a colon is a field with an
 * empty value; one space after the colon is dropped; "data" lines are joined
 * with "\n"; "event" names the event ("message" when none); "id" without NUL
 * sets the last event id; "retry" of digits only is noted; a blank line ends
 * the event, which is dispatched only when it had a "data" line; an event
 * still open when the body ends is dropped.
 *
 * What a stream's own protocol reads differently is an option
 * (`EventStreamRules`): the translation stream takes the first "event" line,
 * trimmed, and drops all white space after "data:"; the mock interview's
 * replies are a line protocol, where every "data:" line is an event of its
 * own (trimmed) and a last line without a line end counts.
 *
 * Reading costs the bytes that arrive: each chunk is decoded once and only
 * its own text is searched for line ends; a line that spans chunks is kept
 * as its pieces until it ends.
 *
 * A stream that stays silent (no headers, no bytes) for the silence setting
 * is given up (`stalled`), keeping what arrived before.
 */
import { localStorageOrNull } from "@/lib/local-storage";

export interface ServerSentEvent {
  /** The event's name; "message" when the event named none. */
  type: string;
  /** The event's "data" lines joined with "\n". */
  data: string;
  /** The last event id seen so far ("" before any). */
  lastEventId: string;
}

export interface EventStreamRules {
  /**
   * "events" (the standard): an event is the fields up to a blank line.
   * "lines": every "data" line is an event when its line ends, and a last
   * line without a line end is read when the body ends.
   */
  framing?: "events" | "lines";
  /**
   * How a field's value is taken after the colon: "standard" drops one
   * space; "trim-start" drops all white space; "trim" trims both ends.
   */
  value?: "standard" | "trim-start" | "trim";
  /** Which "event" line names the event: the last one (standard) or the first one, trimmed. */
  eventName?: "last" | "first-trimmed";
  /** When the text of the event still being read grows beyond this many characters, the stream fails (`too-large`). */
  maxPendingChars?: number;
}

/** Raised inside the decoder when an event outgrows `maxPendingChars`. */
export class EventTooLargeError extends Error {
  constructor() {
    super("event stream: an event is too large");
    this.name = "EventTooLargeError";
  }
}

/** A stream that sent nothing for the silence setting. */
export class StreamStalledError extends Error {
  constructor(readonly silenceMs: number) {
    super(`event stream: nothing arrived for ${silenceMs} ms`);
    this.name = "StreamStalledError";
  }
}

const whiteSpaceAtStart = /^\s+/;

/**
 * Turns the bytes of an event stream into events, chunk by chunk. `push`
 * each chunk as it arrives and `end` once the body ended. Events are handed
 * to `onEvent` as soon as they are complete; an error it throws leaves
 * `push` or `end`.
 */
export class EventStreamDecoder {
  private readonly decoder = new TextDecoder("utf-8");
  private readonly framing: "events" | "lines";
  private readonly valueRule: "standard" | "trim-start" | "trim";
  private readonly eventNameRule: "last" | "first-trimmed";
  private readonly maxPendingChars: number;

  /** The pieces of the line not yet ended, and their length. */
  private lineParts: string[] = [];
  private lineLength = 0;
  /** The last chunk ended with CR: an LF at the start of the next one belongs to it. */
  private afterCR = false;
  private data: string[] = [];
  private dataLength = 0;
  private eventName: string | null = null;
  private lastEventId = "";
  /** The last "retry" value (milliseconds); kept for completeness, since these streams never reconnect. */
  retryMs: number | null = null;

  constructor(
    private readonly onEvent: (event: ServerSentEvent) => void,
    rules: EventStreamRules = {},
  ) {
    this.framing = rules.framing ?? "events";
    this.valueRule = rules.value ?? (this.framing === "lines" ? "trim" : "standard");
    this.eventNameRule = rules.eventName ?? "last";
    this.maxPendingChars = rules.maxPendingChars ?? Number.POSITIVE_INFINITY;
  }

  /** The characters of the event still being read (its data and the unfinished line). */
  get pendingChars(): number {
    return this.dataLength + this.lineLength;
  }

  push(chunk: Uint8Array): void {
    this.text(this.decoder.decode(chunk, { stream: true }));
  }

  /** The body ended: the last characters are decoded and a last unfinished line is read as its rules say. */
  end(): void {
    this.text(this.decoder.decode());
    if (this.lineLength > 0 || this.lineParts.length > 0) {
      const line = this.takeLine("");
      // The standard drops an event that no blank line ended; the line protocol reads its last line.
      if (this.framing === "lines") this.line(line);
    }
    this.data = [];
    this.dataLength = 0;
    this.eventName = null;
  }

  private text(text: string): void {
    let from = 0;
    if (this.afterCR && text.length > 0) {
      this.afterCR = false;
      if (text.charCodeAt(0) === 10) from = 1;
    }
    const length = text.length;
    let at = from;
    while (at < length) {
      const c = text.charCodeAt(at);
      if (c !== 10 && c !== 13) {
        at++;
        continue;
      }
      this.line(this.takeLine(text.slice(from, at)));
      if (c === 13) {
        if (at + 1 < length) {
          if (text.charCodeAt(at + 1) === 10) at++;
        } else {
          this.afterCR = true;
        }
      }
      at++;
      from = at;
    }
    if (from < length) {
      const rest = text.slice(from);
      this.lineParts.push(rest);
      this.lineLength += rest.length;
    }
    if (this.pendingChars > this.maxPendingChars) throw new EventTooLargeError();
  }

  private takeLine(last: string): string {
    if (this.lineParts.length === 0) return last;
    this.lineParts.push(last);
    const line = this.lineParts.join("");
    this.lineParts = [];
    this.lineLength = 0;
    return line;
  }

  private valueOf(raw: string): string {
    switch (this.valueRule) {
      case "standard":
        return raw.startsWith(" ") ? raw.slice(1) : raw;
      case "trim-start":
        return raw.replace(whiteSpaceAtStart, "");
      case "trim":
        return raw.trim();
    }
  }

  private line(line: string): void {
    if (line === "") {
      if (this.framing === "events") this.dispatch();
      return;
    }
    if (line.charCodeAt(0) === 58 /* ":" */) return;
    const colon = line.indexOf(":");
    const field = colon === -1 ? line : line.slice(0, colon);
    const value = this.valueOf(colon === -1 ? "" : line.slice(colon + 1));
    switch (field) {
      case "data":
        if (this.framing === "lines") {
          this.onEvent({ type: "message", data: value, lastEventId: this.lastEventId });
          return;
        }
        this.data.push(value);
        // The "\n" that joins it to the next line counts too.
        this.dataLength += value.length + 1;
        return;
      case "event":
        if (this.eventNameRule === "last") this.eventName = value;
        else if (this.eventName === null) this.eventName = value.trim();
        return;
      case "id":
        if (!value.includes("\u0000")) this.lastEventId = value;
        return;
      case "retry":
        if (/^[0-9]+$/.test(value)) this.retryMs = Number(value);
        return;
      default:
        return;
    }
  }

  private dispatch(): void {
    const data = this.data;
    const name = this.eventName;
    this.data = [];
    this.dataLength = 0;
    this.eventName = null;
    if (data.length === 0) return;
    this.onEvent({ type: name || "message", data: data.join("\n"), lastEventId: this.lastEventId });
  }
}

/** How long a stream may stay silent before it is given up, unless the setting says otherwise. */
export const defaultStreamSilenceMs = 60_000;
/** The local-storage setting of that length, in whole milliseconds (support and tests shorten it). */
export const streamSilenceSettingKey = "brindlow_stream_silence_ms";
const minStreamSilenceMs = 500;
const maxStreamSilenceMs = 600_000;

/** The silence setting: the stored value when it is a whole number of milliseconds within 0.5 s to 10 min, else 60 s. */
export function streamSilenceMs(storage: Pick<Storage, "getItem"> | null = localStorageOrNull()): number {
  let stored: string | null = null;
  try {
    stored = storage?.getItem(streamSilenceSettingKey) ?? null;
  } catch {
    stored = null;
  }
  if (stored === null || !/^[0-9]{1,9}$/.test(stored.trim())) return defaultStreamSilenceMs;
  const value = Number(stored.trim());
  return value >= minStreamSilenceMs && value <= maxStreamSilenceMs ? value : defaultStreamSilenceMs;
}

/** How reading a body ended. */
export type EventReadEnd =
  /** The body ended. */
  | { kind: "ended" }
  /** `onEvent` asked to stop. */
  | { kind: "stopped" }
  /** The signal aborted. */
  | { kind: "aborted" }
  /** Nothing arrived for the silence setting. */
  | { kind: "stalled"; error: StreamStalledError }
  /** An event outgrew `maxPendingChars`. */
  | { kind: "too-large" }
  /** Reading the body failed (the connection broke off). */
  | { kind: "failed"; error: unknown };

export interface EventReadOptions {
  rules?: EventStreamRules;
  /** Each complete event, in order. Return "stop" to end reading; an error it throws rejects the read. */
  onEvent(event: ServerSentEvent): void | "stop";
  signal?: AbortSignal;
  /** Give up after this long without a byte (default: the silence setting). */
  silenceMs?: number;
}

/** Reads an event-stream body to its end. Never rejects, except with an error thrown by `onEvent`. The reader is released in every case. */
export async function readEventStream(body: ReadableStream<Uint8Array>, options: EventReadOptions): Promise<EventReadEnd> {
  const silenceMs = options.silenceMs ?? streamSilenceMs();
  const signal = options.signal;
  if (signal?.aborted) return { kind: "aborted" };
  const reader = body.getReader();
  let stopped = false;
  const decoder = new EventStreamDecoder((event) => {
    if (stopped) return;
    if (options.onEvent(event) === "stop") stopped = true;
  }, options.rules);
  let stalled = false;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const cancel = () => void reader.cancel().catch(() => {});
  const arm = () => {
    clearTimeout(timer);
    timer = setTimeout(() => {
      stalled = true;
      cancel();
    }, silenceMs);
  };
  signal?.addEventListener("abort", cancel);
  try {
    for (;;) {
      arm();
      let chunk: ReadableStreamReadResult<Uint8Array>;
      try {
        chunk = await reader.read();
      } catch (error) {
        if (signal?.aborted) return { kind: "aborted" };
        if (stalled) return { kind: "stalled", error: new StreamStalledError(silenceMs) };
        return { kind: "failed", error };
      }
      if (signal?.aborted) return { kind: "aborted" };
      if (stalled) return { kind: "stalled", error: new StreamStalledError(silenceMs) };
      try {
        if (chunk.done) decoder.end();
        else decoder.push(chunk.value);
      } catch (error) {
        cancel();
        if (error instanceof EventTooLargeError) return { kind: "too-large" };
        throw error;
      }
      if (stopped) {
        cancel();
        return { kind: "stopped" };
      }
      if (chunk.done) return { kind: "ended" };
    }
  } finally {
    clearTimeout(timer);
    signal?.removeEventListener("abort", cancel);
    reader.releaseLock();
  }
}

/** How a streamed request ended. */
export type EventStreamOutcome =
  | Exclude<EventReadEnd, { kind: "stalled" } | { kind: "failed" }>
  /** The reply was not taken as an event stream (`accept` said no); its body is unread. */
  | { kind: "reply"; response: Response }
  /** Nothing arrived for the silence setting; `opened` tells whether the reply had come. */
  | { kind: "stalled"; error: StreamStalledError; opened: boolean }
  /** The request or the reading failed; `opened` tells whether the reply had come. */
  | { kind: "failed"; error: unknown; opened: boolean };

export interface EventStreamRequestOptions extends EventReadOptions {
  url: string;
  init: Omit<RequestInit, "signal">;
  signal: AbortSignal;
  /** Whether the reply is the event stream (default: OK, labelled "text/event-stream" and with a body). */
  accept?(response: Response): boolean;
  /** Called once the reply was accepted, before its first event. */
  onOpen?(response: Response): void;
  fetch?: typeof fetch;
}

/** True for an OK reply labelled as an event stream that has a body. */
export function isEventStreamReply(response: Response): boolean {
  const type = response.headers.get("content-type") ?? "";
  return response.ok && response.body !== null && type.toLowerCase().includes("text/event-stream");
}

/**
 * Sends one request and reads its reply as an event stream. Nothing is
 * retried. The silence setting covers the wait for the reply as well as
 * the reading. Never rejects, except with an error thrown by `onEvent`.
 */
export async function requestEventStream(options: EventStreamRequestOptions): Promise<EventStreamOutcome> {
  if (options.signal.aborted) return { kind: "aborted" };
  const silenceMs = options.silenceMs ?? streamSilenceMs();
  const request = new AbortController();
  const abort = () => request.abort();
  options.signal.addEventListener("abort", abort, { once: true });
  let stalled = false;
  const timer = setTimeout(() => {
    stalled = true;
    request.abort();
  }, silenceMs);
  try {
    let response: Response;
    try {
      response = await (options.fetch ?? globalThis.fetch)(options.url, { ...options.init, signal: request.signal });
    } catch (error) {
      if (options.signal.aborted) return { kind: "aborted" };
      if (stalled) return { kind: "stalled", error: new StreamStalledError(silenceMs), opened: false };
      return { kind: "failed", error, opened: false };
    } finally {
      clearTimeout(timer);
    }
    if (options.signal.aborted) return { kind: "aborted" };
    if (!(options.accept ?? isEventStreamReply)(response) || response.body === null) return { kind: "reply", response };
    options.onOpen?.(response);
    const end = await readEventStream(response.body, { ...options, signal: request.signal, silenceMs });
    // A stop or a stall ends the request too, so the connection is not left open.
    if (end.kind !== "ended") request.abort();
    if (end.kind === "stalled" || end.kind === "failed") return { ...end, opened: true };
    return end;
  } finally {
    clearTimeout(timer);
    options.signal.removeEventListener("abort", abort);
  }
}
