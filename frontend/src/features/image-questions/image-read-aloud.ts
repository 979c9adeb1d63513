/**
 * Read-aloud of the image answers: a new image request silences the answer
 * read before it, and only the newest request may speak from then on. While
 * read aloud is switched on, the answer's pieces stream to the synthesis
 * client; "finish-task" follows 600 ms after the closing piece, or at once
 * when the stream ends first, once per request. A synthesis socket cut
 * before its task finished is resumed by the client; should the client give
 * up (the cut keeps coming), the rest of the answer cannot be spoken and the
 * user is told so. What goes to the voice is also written to the page's
 * spoken-text log, so question detection knows the program's own voice.
 */
import type { SpokenTextLog } from "@/features/questions/spoken-echo";
import type { VisionSpeechHooks } from "./vision-stream";

/** Delay between the closing answer piece and "finish-task" of the read-aloud. */
export const readAloudFinishDelayMs = 600;

/**
 * The speech-synthesis client as the image flow uses it. The flow only
 * speaks when a client exists and read-aloud is switched on.
 */
export interface ReadAloudClient {
  startStreaming(): Promise<void>;
  streamChunk(text: string): void;
  sendFinishTask(): void;
  disconnect(): void;
  /** Sets the handler of a client event (one per event); an own disconnect reports no close. */
  on?(name: "onClose" | "onTaskFinished", handler: () => void): void;
  /** A cut or refused task will be started again. */
  readonly resuming?: boolean;
}

export interface ImageReadAloudDependencies {
  /** Whether read aloud is switched on now. */
  readAloud(): boolean;
  /** The page's synthesis client, when it has one. */
  speech(): ReadAloudClient | null;
  log(message: string, ...details: unknown[]): void;
  /** Tells the user that reading the answer aloud stopped before its end. */
  interrupted(): void;
  /** Where what is read aloud is written down (the session page's log). */
  spoken?: SpokenTextLog;
}

export class ImageReadAloud {
  /** Numbers the image requests; only the newest one may touch the speech client. */
  private generation = 0;
  private finishTaskSent = false;
  /** The newest answer is being read: its task was started and has not finished. */
  private reading = false;
  private finishTimer: ReturnType<typeof setTimeout> | null = null;

  constructor(private readonly deps: ImageReadAloudDependencies) {}

  /**
   * A new image request: the earlier answer stops being read, and the
   * client starts streaming when read aloud is on (a failure to start is
   * logged). Resolves to what the request's answer stream tells it.
   */
  async beginAnswer(): Promise<VisionSpeechHooks> {
    const generation = ++this.generation;
    const current = () => generation === this.generation;
    this.cancelFinish();
    this.finishTaskSent = false;
    this.silence();
    const readAloud = () => this.deps.readAloud();
    const client = () => (current() ? this.deps.speech() : null);
    if (readAloud()) {
      const speech = client();
      if (speech) this.deps.spoken?.begin();
      speech?.on?.("onTaskFinished", () => {
        if (current()) this.reading = false;
      });
      speech?.on?.("onClose", () => {
        if (!current() || !this.reading || speech.resuming === true) return;
        this.reading = false;
        this.cancelFinish();
        this.deps.interrupted();
      });
      try {
        await speech?.startStreaming();
        if (current() && speech) this.reading = true;
      } catch (error) {
        this.deps.log("Read-aloud could not start", error);
      }
    }
    return {
      chunk: (text) => {
        const speech = readAloud() ? client() : null;
        if (!speech) return;
        speech.streamChunk(text);
        this.deps.spoken?.append(text);
      },
      answerEnded: () => {
        if (!current() || !readAloud() || this.finishTaskSent || !client()) return;
        this.finishTaskSent = true;
        this.cancelFinish();
        this.finishTimer = setTimeout(() => {
          this.finishTimer = null;
          client()?.sendFinishTask();
        }, readAloudFinishDelayMs);
      },
      done: () => {
        if (!current() || !readAloud() || this.finishTaskSent || !client()) return;
        this.finishTaskSent = true;
        this.cancelFinish();
        client()?.sendFinishTask();
      },
      stop: () => {
        if (!current()) return;
        this.cancelFinish();
        this.reading = false;
        client()?.disconnect();
        this.deps.spoken?.silence();
      },
    };
  }

  /** A pending "finish-task" is not sent. */
  cancelFinish(): void {
    if (this.finishTimer !== null) clearTimeout(this.finishTimer);
    this.finishTimer = null;
  }

  /** The client stops reading whatever it reads. */
  silence(): void {
    this.reading = false;
    this.deps.speech()?.disconnect();
    this.deps.spoken?.silence();
  }
}
