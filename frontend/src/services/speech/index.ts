export {
  SpeechTransport,
  speechAuthorizationTimeoutMs,
  defaultFinalResultTimeoutMs,
  azureFinalResultTimeoutMs,
  directSpeechProtocol,
  loadAzureSpeechModule,
  type AzureSpeechModule,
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
export { elevenLabsRealtimeUrl, ELEVENLABS_REALTIME_PATH } from "./elevenlabs";
