/**
 * The session page header's title and elapsed time: the title names the
 * record's type and status; the time runs live for an interview in progress
 * and is the record's duration otherwise ("-" before it starts).
 */
import { useEffect, useState } from "react";
import { uiKey, type UiTextKey } from "@/i18n";
import { InterviewType, RecordStatus } from "@/services/service-enums";

const titles: Record<number, [interview: UiTextKey, writtenTest: UiTextKey]> = {
  [RecordStatus.RecordStatusInProgress]: [uiKey("interview.interviewInProgress"), uiKey("interview.writtenTestInProgress")],
  [RecordStatus.RecordStatusFinish]: [uiKey("interview.interviewFinished"), uiKey("interview.writtenTestFinished")],
  [RecordStatus.RecordStatusReady]: [uiKey("interview.interviewReady"), uiKey("interview.writtenTestReady")],
  [RecordStatus.RecordStatusPause]: [uiKey("interview.interviewPaused"), uiKey("interview.writtenTestPaused")],
};
const errorTitles: [UiTextKey, UiTextKey] = [uiKey("interview.interviewError"), uiKey("interview.writtenTestError")];

/** The header's title for a record status (any other value: the error title) and type. */
export function sessionTitleKey(status: number | null | undefined, type: number | null | undefined): UiTextKey {
  const pair = (status !== null && status !== undefined ? titles[status] : undefined) ?? errorTitles;
  return type === InterviewType.InterviewTypeWrittenTest ? pair[1] : pair[0];
}

export interface RecordTimes {
  duration?: unknown;
  start_time?: unknown;
  end_time?: unknown;
}

const finite = (value: unknown): number => (typeof value === "number" && Number.isFinite(value) ? value : 0);

/** The record's duration in seconds: `duration` when it is a number, else end minus start; never negative, 0 without info. */
export function recordDurationSeconds(info: RecordTimes | null | undefined): number {
  if (!info) return 0;
  const seconds = typeof info.duration === "number" && Number.isFinite(info.duration) ? info.duration : finite(info.end_time) - finite(info.start_time);
  return Math.max(0, Math.floor(seconds));
}

/** Whole seconds since `startSeconds` (Unix seconds), never negative. */
export function secondsSince(startSeconds: number, nowMs: number): number {
  return Math.max(0, Math.floor(nowMs / 1000 - startSeconds));
}

/** Seconds since `startSeconds`, updated every second while `running`; 0 while not running. */
export function useElapsedSeconds(startSeconds: number | null | undefined, running: boolean): number {
  const start = typeof startSeconds === "number" && Number.isFinite(startSeconds) && startSeconds > 0 ? startSeconds : null;
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (!running || start === null) return;
    setNow(Date.now());
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, [running, start]);
  return running && start !== null ? secondsSince(start, now) : 0;
}

export type ElapsedDisplay = { kind: "none" } | { kind: "seconds"; seconds: number };

/**
 * What the header shows: nothing ("-") for a Ready record, the live seconds
 * for an interview in progress, the record's duration for a written test in
 * progress, a paused or a finished record.
 */
export function elapsedDisplay(
  status: number | null | undefined,
  isWrittenTest: boolean,
  liveSeconds: number,
  info: RecordTimes | null | undefined,
): ElapsedDisplay {
  if (status === RecordStatus.RecordStatusInProgress && !isWrittenTest) return { kind: "seconds", seconds: liveSeconds };
  if (status === RecordStatus.RecordStatusInProgress || status === RecordStatus.RecordStatusPause || status === RecordStatus.RecordStatusFinish) {
    return { kind: "seconds", seconds: recordDurationSeconds(info) };
  }
  return { kind: "none" };
}
