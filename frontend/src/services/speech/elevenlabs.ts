/**
 * The ElevenLabs realtime speech-to-text socket as the transport uses it:
 * its address and the frames the page sends.
 */
import { ELEVENLABS_ORIGIN } from "@/config/app-config";

export const ELEVENLABS_REALTIME_PATH = "/v1/speech-to-text/realtime";

/** More unsent bytes than this in the provider socket end the session. */
export const maxProviderBufferedBytes = 1_048_576;

export interface ElevenLabsAddressOptions {
  token: string;
  /** Recognition language tag such as "en-US". */
  language?: unknown;
  keyterms?: unknown;
}

/**
 * The provider socket's address: the fixed query, the primary language (the
 * tag's part before the first "-"), the secondary language for Chinese and
 * English, and one `keyterms` key per term.
 */
export function elevenLabsRealtimeUrl(options: ElevenLabsAddressOptions, origin: string = ELEVENLABS_ORIGIN): string {
  const query = new URLSearchParams();
  query.append("model_id", "scribe_v2_realtime");
  query.append("token", options.token);
  query.append("audio_format", "pcm_16000");
  query.append("commit_strategy", "vad");
  query.append("vad_silence_threshold_secs", "1");
  const primary = typeof options.language === "string" ? options.language.split("-")[0]! : "";
  if (primary !== "") query.append("language_code", primary);
  const secondary = primary === "zh" ? "en" : primary === "en" ? "zh" : "";
  if (secondary !== "") query.append("secondary_languages", secondary);
  if (Array.isArray(options.keyterms)) {
    for (const term of options.keyterms) if (typeof term === "string") query.append("keyterms", term);
  }
  return `${origin}${ELEVENLABS_REALTIME_PATH}?${query.toString()}`;
}

/** The exact bytes of an audio frame. */
export function audioBytes(data: ArrayBufferLike | ArrayBufferView): Uint8Array {
  if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
  return new Uint8Array(data);
}

/** Standard Base64 of the bytes. */
export function base64Of(bytes: Uint8Array): string {
  let binary = "";
  const step = 0x8000;
  for (let at = 0; at < bytes.length; at += step) {
    binary += String.fromCharCode(...bytes.subarray(at, at + step));
  }
  return btoa(binary);
}

export function audioChunkFrame(bytes: Uint8Array, previousText?: string): string {
  const frame: Record<string, unknown> = { message_type: "input_audio_chunk", audio_base_64: base64Of(bytes), sample_rate: 16000 };
  if (previousText) frame.previous_text = previousText;
  return JSON.stringify(frame);
}

/** The frame that asks the provider to commit what it heard since the last committed transcript. */
export const commitFrame = JSON.stringify({ message_type: "input_audio_chunk", audio_base_64: "", sample_rate: 16000, commit: true });
