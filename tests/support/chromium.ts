/**
 * Debian's Chromium as every end-to-end test starts it (the browser suite's
 * configuration, and the browser and desktop tests that launch one of their
 * own): headless, without its own network traffic or first-run pages. Tests
 * that need more (a fake microphone, autoplay) add their arguments.
 */
export const chromiumPath = process.env.CHROMIUM_PATH ?? "/usr/bin/chromium";

export const chromiumArgs: readonly string[] = [
  "--headless=new",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--no-first-run",
];

/** A fake microphone that plays `wav` over and over, or once without `loop`; no permission prompt. */
export function fakeMicrophoneArgs(wav: string, loop = true): string[] {
  return ["--use-fake-ui-for-media-stream", "--use-fake-device-for-media-stream", `--use-file-for-fake-audio-capture=${wav}${loop ? "" : "%noloop"}`];
}
