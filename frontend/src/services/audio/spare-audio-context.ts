/**
 * One audio context kept ready for the page's next capture by the web view.
 *
 * The desktop host's web view builds a context's output pipeline on its main
 * thread the first time the context runs: 80–120 ms in which the window draws
 * nothing. A capture that made its own context paid that at the press of
 * Start (for a chosen microphone, alone or beside the system sound) and at
 * every device switch. Instead the session page makes one context ahead, while the record
 * waits for its start (`warm`); a capture takes it (`take`) and, when it
 * stops, gives it back suspended (`keep`) instead of closing it; the page
 * closes it when it goes (`release`). A suspended context runs no graph and
 * costs nothing, and resuming it takes a few milliseconds.
 *
 * Without `warm` (in a browser, where a context starts cheaply) nothing is
 * kept: `take` finds nothing and `keep` closes what it is given.
 */

/** A context with the capture worklet's module loading (or loaded) into it. */
export interface PreparedAudioContext {
  context: AudioContext;
  loaded: Promise<void>;
}

export class SpareAudioContexts {
  private spare: PreparedAudioContext | null = null;
  private wanted = false;

  constructor(private readonly prepare: () => PreparedAudioContext) {}

  /** Makes the spare context (unless one is kept), runs it once so its pipeline is built, then suspends it. */
  warm(): void {
    this.wanted = true;
    if (this.spare) return;
    let prepared: PreparedAudioContext;
    try {
      prepared = this.prepare();
    } catch (error) {
      console.error("Could not prepare an audio context:", error);
      return;
    }
    this.spare = prepared;
    void Promise.allSettled([prepared.context.resume(), prepared.loaded]).then(() => {
      // Taken meanwhile: the capture runs it now.
      if (this.spare === prepared) this.suspend(prepared);
    });
  }

  /**
   * The kept context for a capture to run, or null. Its `loaded` settles
   * once a suspension on its way has ended, so the capture sees the state
   * it has to resume from.
   */
  take(): PreparedAudioContext | null {
    const spare = this.spare;
    this.spare = null;
    return spare;
  }

  /**
   * A context no capture runs any more (its nodes disconnected): kept
   * suspended while the page wants a spare and has none, closed otherwise.
   * Settles once it is suspended or closed.
   */
  keep(prepared: PreparedAudioContext): Promise<void> {
    if (!this.wanted || this.spare || prepared.context.state === "closed") return closeAudioContext(prepared.context);
    return this.suspend(prepared);
  }

  /** Closes the kept context; later `keep`s close theirs until the next `warm`. */
  release(): void {
    this.wanted = false;
    const spare = this.take();
    if (spare) void closeAudioContext(spare.context);
  }

  /** Suspends `prepared` as the spare; a context whose module failed to load or that cannot be suspended is closed instead. */
  private suspend(prepared: PreparedAudioContext): Promise<void> {
    const { context } = prepared;
    const suspended = prepared.loaded.then(
      () =>
        context.suspend().catch((error: unknown) => {
          console.error("Could not suspend an audio context:", error);
          throw error;
        }),
    );
    const entry: PreparedAudioContext = { context, loaded: suspended.then(() => prepared.loaded) };
    entry.loaded.catch(() => {});
    this.spare = entry;
    return suspended.catch(() => {
      // Taken meanwhile, the capture meets the failure through `loaded` and gives the context back.
      if (this.spare !== entry) return;
      this.spare = null;
      return closeAudioContext(context);
    });
  }
}

/** Closes `context` (a closed one stays as it is); a failure is logged, never thrown. */
export function closeAudioContext(context: AudioContext): Promise<void> {
  if (context.state === "closed") return Promise.resolve();
  return Promise.resolve()
    .then(() => context.close())
    .catch((error: unknown) => console.error("关闭音频上下文失败:", error));
}
