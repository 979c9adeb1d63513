/**
 * The live session's stored audio preference: the source mode and the chosen
 * device of each channel, kept in local storage under "interviewAudioPreferences".
 * A convenience: what cannot be read is left out, and a failing storage is ignored.
 */
import { localStorageOrNull } from "@/lib/local-storage";
import { QuestionSource } from "@/services/service-enums";
import type { QuestionSourceMode } from "./audio-source";

const { QuestionSourceSystemVolume, QuestionSourceMicrophone } = QuestionSource;

export const audioPreferencesKey = "interviewAudioPreferences";

export interface AudioPreferences {
  sourceMode?: QuestionSourceMode;
  systemDeviceId?: string;
  microphoneDeviceId?: string;
}

export function readAudioPreferences(storage: Pick<Storage, "getItem"> | null = localStorageOrNull()): AudioPreferences {
  try {
    const raw = storage?.getItem(audioPreferencesKey);
    if (!raw) return {};
    const value: unknown = JSON.parse(raw);
    if (!value || typeof value !== "object") return {};
    const stored = value as Record<string, unknown>;
    const out: AudioPreferences = {};
    if (stored.sourceMode === QuestionSourceSystemVolume || stored.sourceMode === QuestionSourceMicrophone) out.sourceMode = stored.sourceMode;
    if (typeof stored.systemDeviceId === "string") out.systemDeviceId = stored.systemDeviceId;
    if (typeof stored.microphoneDeviceId === "string") out.microphoneDeviceId = stored.microphoneDeviceId;
    return out;
  } catch {
    return {};
  }
}

export function writeAudioPreferences(prefs: AudioPreferences, storage: Pick<Storage, "setItem"> | null = localStorageOrNull()): void {
  try {
    storage?.setItem(audioPreferencesKey, JSON.stringify(prefs));
  } catch {
    // Storage failures are ignored: the preference is a convenience.
  }
}
