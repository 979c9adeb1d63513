/**
 * Where a live session listens for the interviewer's questions, and which of
 * the two sources the page may use where it runs.
 */
import { QuestionSource } from "@/services/service-enums";

const { QuestionSourceSystemVolume, QuestionSourceMicrophone } = QuestionSource;
/** Where a live session listens for the interviewer's questions. */
export type QuestionSourceMode = typeof QuestionSourceSystemVolume | typeof QuestionSourceMicrophone;

/** One of the page's two capture channels. */
export type AudioSource = "system" | "microphone";

/** The source mode the page may use: system audio falls back to the microphone when unsupported or in the narrow layout of an interview. */
export function effectiveSourceMode(
  mode: QuestionSourceMode,
  context: { systemAudioSupported: boolean; narrow: boolean; isWrittenTest: boolean },
): QuestionSourceMode {
  if (mode !== QuestionSourceSystemVolume) return mode;
  if (!context.systemAudioSupported) return QuestionSourceMicrophone;
  if (context.narrow && !context.isWrittenTest) return QuestionSourceMicrophone;
  return mode;
}
