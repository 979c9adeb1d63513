/**
 * Texts of the errors that the front end's own capture and speech clients
 * raise (`ClientError` with an `i18nKey`); merged into the "error" namespace
 * as `error.client`.
 */
export const clientErrors = {
  audioCaptureFailed: "Audio capture failed. Check your device permissions and try again.",
  displayAudioMissing: "The shared screen carries no sound. Share a screen or tab again with audio sharing turned on.",
  audioContextSuspended: "Audio processing could not start. Click anywhere in the window and try again.",
  speechServiceFailed: "Unable to connect to the speech recognition service. Please try again.",
  answerStreamInterrupted: "The connection broke off before the answer was complete. Please ask again.",
};
