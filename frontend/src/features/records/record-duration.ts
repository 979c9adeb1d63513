/** The duration fields of a session record, in seconds. */
export interface RecordDurationFields {
  readonly duration?: number | null;
  readonly consume_time?: number | null;
}

function isNumber(value: unknown): value is number {
  return typeof value === "number" && Number.isFinite(value);
}

/**
 * The record's length in seconds: `duration` when it is a number, else
 * `consume_time`, else 0; never below 0. A value that is not a finite number
 * counts as missing, so a list never shows NaN.
 */
export function recordDurationOf(record: RecordDurationFields): number {
  const seconds = isNumber(record.duration) ? record.duration : isNumber(record.consume_time) ? record.consume_time : 0;
  return Math.max(0, seconds);
}

/** Whether the record carries a length at all: a finite `duration` or `consume_time`. Lists show "-" otherwise. */
export function hasRecordDuration(record: RecordDurationFields): boolean {
  return isNumber(record.duration) || isNumber(record.consume_time);
}

export type DurationTone = "short" | "medium" | "long";

/** Short sessions (under half an hour) are orange, long ones (over an hour and a half) green, the rest blue. */
export function durationTone(seconds: number): DurationTone {
  if (seconds < 1800) return "short";
  if (seconds > 5400) return "long";
  return "medium";
}

export const durationToneClass: Record<DurationTone, string> = {
  short: "bg-orange-500",
  medium: "bg-blue-500",
  long: "bg-green-500",
};
