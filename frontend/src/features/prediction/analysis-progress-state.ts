/** The progress bar of a long resume analysis: elapsed time over an expected duration. */

export const defaultAnalysisDurationMs = 90_000;
export const analysisTickMs = 100;

export interface AnalysisProgressState {
  /** Elapsed time over the duration, in per cent, at most 100. */
  percent: number;
  /** The time left as minutes:seconds (two-digit seconds), never below 0:00. */
  remaining: string;
  /** The line naming the current stage. */
  stage: string;
}

/**
 * What the bar shows after `elapsedMs`. The stage texts are the component's
 * own, in English whatever the interface language.
 */
export function analysisProgressAt(elapsedMs: number, durationMs = defaultAnalysisDurationMs): AnalysisProgressState {
  const percent = durationMs > 0 ? Math.min(100, (Math.max(0, elapsedMs) / durationMs) * 100) : 100;
  const seconds = Math.max(0, Math.ceil((durationMs - elapsedMs) / 1000));
  const remaining = `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, "0")}`;
  let stage = "Parsing resume content...";
  if (percent >= 90) stage = "Almost done...";
  else if (percent >= 60) stage = "Generating interview questions...";
  else if (percent >= 30) stage = "Analyzing skill alignment...";
  return { percent, remaining, stage };
}
