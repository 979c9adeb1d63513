export {
  TtsWebSocketClient,
  ttsStreamUrl,
  defaultTtsConfig,
  isQuotaRefusal,
  TTS_STREAM_PATH,
  type TtsConfig,
  type TtsClientOptions,
  type TtsEvents,
} from "./tts-client";
export { StreamingAudioPlayer, audioMimeType, type AudioPlayerEnvironment } from "./streaming-audio-player";
export { isTtsInterrupted, makeTtsInterruptedError, ttsFailureTexts } from "./tts-errors";
export { readTtsSpeed, saveTtsSpeed, clampTtsSpeed, minTtsSpeed, maxTtsSpeed, defaultTtsSpeed } from "./tts-speed";
