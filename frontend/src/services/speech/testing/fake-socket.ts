/**
 * A scriptable stand-in for the browser's WebSocket, for the speech clients'
 * tests: records what the page sends and lets a test open, answer, fail and
 * close the connection. Install it with `installFakeSockets()`, which
 * replaces the global WebSocket until the test's globals are restored.
 */
import { vi } from "vitest";

export class FakeSocket {
  static readonly CONNECTING = 0;
  static readonly OPEN = 1;
  static readonly CLOSING = 2;
  static readonly CLOSED = 3;
  static instances: FakeSocket[] = [];

  readyState = FakeSocket.CONNECTING;
  bufferedAmount = 0;
  binaryType: BinaryType = "blob";
  onopen: ((event: Event) => void) | null = null;
  onclose: ((event: CloseEvent) => void) | null = null;
  onerror: ((event: Event) => void) | null = null;
  onmessage: ((event: MessageEvent) => void) | null = null;
  readonly sent: (string | ArrayBufferLike | ArrayBufferView | Blob)[] = [];
  closeCalls: { code?: number; reason?: string }[] = [];

  constructor(readonly url: string) {
    FakeSocket.instances.push(this);
  }

  send(data: string | ArrayBufferLike | ArrayBufferView | Blob): void {
    if (this.readyState === FakeSocket.CONNECTING) throw new DOMException("Still in CONNECTING state.", "InvalidStateError");
    if (this.readyState !== FakeSocket.OPEN) return;
    this.sent.push(data);
  }

  close(code?: number, reason?: string): void {
    this.closeCalls.push(code === undefined ? {} : { code, reason });
    if (this.readyState === FakeSocket.CLOSING || this.readyState === FakeSocket.CLOSED) return;
    this.readyState = FakeSocket.CLOSING;
  }

  // ---- the test's side

  open(): void {
    this.readyState = FakeSocket.OPEN;
    this.onopen?.(new Event("open"));
  }

  /** A frame from the service: objects are sent as JSON text. */
  receive(data: unknown): void {
    const payload = typeof data === "string" || data instanceof ArrayBuffer ? data : JSON.stringify(data);
    this.onmessage?.(new MessageEvent("message", { data: payload }));
  }

  fail(): void {
    this.onerror?.(new Event("error"));
  }

  /** The connection ends (after a close() of the page, or from the service's side). */
  finishClose(code = 1000, reason = ""): void {
    if (this.readyState === FakeSocket.CLOSED) return;
    this.readyState = FakeSocket.CLOSED;
    this.onclose?.(new CloseEvent("close", { code, reason, wasClean: code !== 1006 }));
  }

  /** The text frames sent, parsed. */
  textFrames(): Record<string, unknown>[] {
    return this.sent.filter((frame): frame is string => typeof frame === "string").map((frame) => JSON.parse(frame) as Record<string, unknown>);
  }

  binaryFrames(): (ArrayBufferLike | ArrayBufferView | Blob)[] {
    return this.sent.filter((frame) => typeof frame !== "string");
  }

  static latest(): FakeSocket {
    const socket = FakeSocket.instances.at(-1);
    if (!socket) throw new Error("no socket was opened");
    return socket;
  }
}

export function installFakeSockets(): typeof FakeSocket {
  FakeSocket.instances = [];
  vi.stubGlobal("WebSocket", FakeSocket);
  return FakeSocket;
}
