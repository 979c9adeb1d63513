/**
 * FrameBatch: hands changes on at most once an animation frame. The first
 * change after a quiet frame goes out at once (a click answers without
 * waiting); changes that follow within the same frame wait for the next
 * frame and go out together. A flood of socket messages so costs one render
 * a frame instead of one render a message.
 *
 * In a hidden tab the browser runs no frames, so nothing goes out until the
 * tab shows again; the owner keeps its own state current meanwhile.
 */
export type RequestFrame = (run: () => void) => () => void;

export const animationFrame: RequestFrame = (run) => {
  if (typeof requestAnimationFrame === "function") {
    const frame = requestAnimationFrame(run);
    return () => cancelAnimationFrame(frame);
  }
  const timer = setTimeout(run, 16);
  return () => clearTimeout(timer);
};

export class FrameBatch {
  private cancel: (() => void) | null = null;
  private waiting = false;

  constructor(
    private readonly publish: () => void,
    private readonly requestFrame: RequestFrame = animationFrame,
  ) {}

  /** Something changed: publish now, or with the next frame when this frame already published. */
  changed(): void {
    if (this.cancel) {
      this.waiting = true;
      return;
    }
    this.publish();
    this.arm();
  }

  dispose(): void {
    this.cancel?.();
    this.cancel = null;
    this.waiting = false;
  }

  private arm(): void {
    this.cancel = this.requestFrame(() => {
      this.cancel = null;
      if (!this.waiting) return;
      this.waiting = false;
      this.publish();
      this.arm();
    });
  }
}
