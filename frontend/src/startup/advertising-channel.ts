export const ADVERTISING_CHANNEL_STORAGE_KEY = "tall_wick_channel";

/**
 * Keeps the advertising click identifier (`bd_vid`) of the opening address in
 * local storage. Nothing in the front end reads it back; it is kept for the
 * service. A storage failure is logged and start-up goes on.
 */
export function captureAdvertisingChannel(search: string = window.location.search): void {
  const value = new URLSearchParams(search).get("bd_vid");
  if (!value) return;
  try {
    window.localStorage.setItem(ADVERTISING_CHANNEL_STORAGE_KEY, value);
  } catch (error) {
    console.error("bd_vid capture error:", error);
  }
}
