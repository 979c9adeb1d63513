import { installFakeHost, type FakeHost } from "@/native/testing/fake-host";

/** A fake Linux desktop host that starts and stops native captures without a word. */
export function installCaptureHost(): FakeHost {
  const host = installFakeHost("linux");
  host.handle("start_audio_capture", () => null);
  host.handle("stop_audio_capture", () => null);
  return host;
}
