/**
 * The audio check's test tone: a short chime made by scripts/make-test-sound
 * and built into the front end as an asset, played once through a media
 * element (in the desktop host it leaves through the default output device,
 * whose sound the system test captures back).
 *
 * The tone is read into memory and played from a blob: address: the desktop
 * host's web view refuses to play media straight from the application's own
 * scheme (MEDIA_ERR_SRC_NOT_SUPPORTED), while the same bytes play from blob:.
 */
import testSoundUrl from "@/assets/test-sound.mp3";
import type { TestTone } from "./audio-check";

export { testSoundUrl };

export class TestSoundPlayer implements TestTone {
  private readonly audio = new Audio();
  private objectUrl: string | null = null;
  private stopped = false;

  constructor(private readonly url: string = testSoundUrl) {}

  async play(): Promise<void> {
    const response = await fetch(this.url);
    if (!response.ok) throw new Error(`test tone: ${response.status}`);
    const bytes = await response.blob();
    if (this.stopped) throw new DOMException("stopped", "AbortError");
    this.objectUrl = URL.createObjectURL(bytes);
    this.audio.src = this.objectUrl;
    await this.audio.play();
  }

  onEnded(listener: () => void): void {
    this.audio.addEventListener("ended", listener, { once: true });
  }

  stop(): void {
    this.stopped = true;
    this.audio.pause();
    this.audio.removeAttribute("src");
    this.audio.load();
    if (this.objectUrl) URL.revokeObjectURL(this.objectUrl);
    this.objectUrl = null;
  }
}
