// Everything the product sent to the stand-in, kept for the control API so
// tests can check headers, bodies and socket frames. Only memory holds it, and
// the lists are bounded so a long `make run` session cannot grow without end.

export interface RecordedRequest {
  id: number;
  time: number;
  method: string;
  path: string;
  query: Record<string, string>;
  /** Header names in lower case, as Node reports them. */
  headers: Record<string, string>;
  /** Header names as they came on the wire, in order. */
  rawHeaders: [string, string][];
  body: unknown;
  bodyBytes: number;
  status?: number;
  /** Set when a queued reply or fault answered instead of the route. */
  scripted?: string;
}

export interface RecordedFrame {
  time: number;
  dir: "in" | "out";
  type: "text" | "binary";
  /** Parsed JSON of a text frame (or the text itself when it is not JSON). */
  data?: unknown;
  bytes: number;
}

export interface RecordedRecognition {
  beginMs: number;
  endMs: number;
  /** The sentences recognised in the segment (empty: it matched nothing). */
  sentences: string[];
  elapsedMs: number;
  /** Phone-loop score minus grammar score per 10 ms of speech. */
  gap?: number | null;
  /** A match that the score gap turned down. */
  rejected?: boolean;
  error?: string;
}

export interface RecordedSocket {
  id: number;
  time: number;
  path: string;
  query: Record<string, string>;
  headers: Record<string, string>;
  state: "refused" | "open" | "closed";
  refusedStatus?: number;
  closeCode?: number;
  closeReason?: string;
  /** Who ended the connection. */
  closedBy?: "client" | "server";
  audioBytes: number;
  frames: RecordedFrame[];
  recognitions: RecordedRecognition[];
  scripted?: string;
}

const maxRequests = 5000;
const maxSockets = 500;
const maxFramesPerSocket = 20000;

export class Recorder {
  private nextId = 1;
  requests: RecordedRequest[] = [];
  sockets: RecordedSocket[] = [];

  addRequest(entry: Omit<RecordedRequest, "id">): RecordedRequest {
    const record = { id: this.nextId++, ...entry };
    this.requests.push(record);
    if (this.requests.length > maxRequests) this.requests.shift();
    return record;
  }

  addSocket(entry: Omit<RecordedSocket, "id" | "frames" | "recognitions" | "audioBytes">): RecordedSocket {
    const record: RecordedSocket = { id: this.nextId++, audioBytes: 0, frames: [], recognitions: [], ...entry };
    this.sockets.push(record);
    if (this.sockets.length > maxSockets) this.sockets.shift();
    return record;
  }

  addFrame(socket: RecordedSocket, frame: Omit<RecordedFrame, "time">): void {
    if (frame.dir === "in" && frame.type === "binary") socket.audioBytes += frame.bytes;
    socket.frames.push({ time: Date.now(), ...frame });
    if (socket.frames.length > maxFramesPerSocket) socket.frames.shift();
  }

  clear(): void {
    this.requests = [];
    this.sockets = [];
  }
}

export function headerRecord(headers: NodeJS.Dict<string | string[]>): Record<string, string> {
  const out: Record<string, string> = {};
  for (const [key, value] of Object.entries(headers)) {
    if (value === undefined) continue;
    out[key] = Array.isArray(value) ? value.join(", ") : value;
  }
  return out;
}

export function rawHeaderPairs(raw: string[]): [string, string][] {
  const pairs: [string, string][] = [];
  for (let i = 0; i + 1 < raw.length; i += 2) pairs.push([raw[i]!, raw[i + 1]!]);
  return pairs;
}

export function queryRecord(url: URL): Record<string, string> {
  const out: Record<string, string> = {};
  for (const [key, value] of url.searchParams) out[key] = value;
  return out;
}
