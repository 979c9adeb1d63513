/**
 * The audio check's test tone: a short chime made by scripts/make-test-sound
 * and built into the front end as an asset, played once through a media
 * element (in the desktop host it leaves through the default output device,
 * whose sound the system test captures back).
 */
import testSoundUrl from "@/assets/test-sound.mp3";
import type { TestTone } from "./audio-check";

export { testSoundUrl };

export class TestSoundPlayer implements TestTone {
  private readonly audio: HTMLAudioElement;

  constructor(url: string = testSoundUrl) {
    this.audio = new Audio(url);
    this.audio.preload = "auto";
  }

  play(): Promise<void> {
    return this.audio.play();
  }

  onEnded(listener: () => void): void {
    this.audio.addEventListener("ended", listener, { once: true });
  }

  stop(): void {
    this.audio.pause();
    this.audio.removeAttribute("src");
    this.audio.load();
  }
}
