export {
  SpeechTransport,
  speechAuthorizationTimeoutMs,
  defaultFinalResultTimeoutMs,
  directSpeechProtocol,
  speechFailureTexts,
  type SpeechTransportOptions,
} from "./speech-transport";
export {
  AsrSessionManager,
  asrSessionErrorTexts,
  maxReconnectAttempts,
  maxSentenceSilenceMs,
  reconnectBaseDelayMs,
  reconnectDelayMs,
  reconnectMaxDelayMs,
  type AsrSessionEvents,
  type AsrSessionManagerDependencies,
  type AsrSessionOptions,
  type SentenceEndEvent,
  type SentenceEvent,
} from "./asr-session-manager";
export {
  useSpeechRecognition,
  transcriptRole,
  type SpeechRecognitionCallbacks,
  type SpeechRecognitionControls,
  type SpeechRecognitionOptions,
  type TranscriptRole,
} from "./use-speech-recognition";
export { asrStreamUrl, speechSocketBaseUrl, newHexTaskId, parseJsonOrNull, ASR_STREAM_PATH, type AsrStreamOptions } from "./speech-url";
export { azureRegionForTimeZone, pageTimeZone, requestedAzureRegion, type RequestedAzureRegion } from "./azure-region";
