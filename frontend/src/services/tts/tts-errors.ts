/** Failure texts of the speech-synthesis client and its player. */
import { uiKey } from "@/i18n";
import { ClientError } from "@/services/error-messages";

export const ttsFailureTexts = {
  connectionTimedOut: "Connection timed out",
  connectionFailed: "TTS WebSocket connection failed",
  parseFailed: "Failed to parse message",
  taskFailed: "TTS任务失败",
  notConnected: "TTS WebSocket is not connected",
  emptyText: "Text content cannot be empty",
  synthesisTimedOut: "Speech synthesis timed out",
  sendFailed: "Failed to send command: ",
  interrupted: "TTS playback interrupted",
  emptyAudio: "Audio data is empty",
  playbackError: "Audio playback error",
  playbackFailed: "Audio playback failed",
  playbackFailedWith: "Audio playback failed: ",
  autoplayBlocked: "The browser blocked autoplay. Start audio playback manually.",
} as const;

export const ttsInterruptedErrorName = "TTSInterruptedError";

/** The error a synthesis or playback ends with when something newer stops it. */
export function makeTtsInterruptedError(): Error {
  const error = new Error(ttsFailureTexts.interrupted);
  error.name = ttsInterruptedErrorName;
  return error;
}

export function isTtsInterrupted(error: unknown): boolean {
  return error instanceof Error && error.name === ttsInterruptedErrorName;
}

export function connectionTimeoutError(): ClientError {
  return new ClientError(ttsFailureTexts.connectionTimedOut, uiKey("error.client.connectionTimeout"));
}

export function synthesisTimeoutError(): ClientError {
  return new ClientError(ttsFailureTexts.synthesisTimedOut, uiKey("error.client.speechSynthesisTimeout"));
}

export function playbackError(message: string = ttsFailureTexts.playbackError): ClientError {
  return new ClientError(message, uiKey("error.client.audioPlaybackFailed"));
}

export function autoplayBlockedError(): ClientError {
  return new ClientError(ttsFailureTexts.autoplayBlocked, uiKey("error.client.autoplayBlocked"));
}
