// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { RecordStatus } from "@/services/service-enums";
import { copilotRecordPageSchema } from "@/services/api-endpoint-hooks";
import { recordPageCount } from "./record-list";
import { formatRecordStartTime, formatRecordStartTimeEnglish, isRecordActive, recordActionKey, recordStatusBadge } from "./record-status";

describe("record status rules", () => {
  it.each([
    [RecordStatus.RecordStatusInProgress, true, "recordList.action.continue", "interview.status.inProgress"],
    [RecordStatus.RecordStatusPause, true, "recordList.action.continue", "interview.status.paused"],
    [RecordStatus.RecordStatusReady, true, "recordList.action.enter", "interview.status.ready"],
    [RecordStatus.RecordStatusFinish, false, "recordList.action.details", "interview.status.finished"],
    [RecordStatus.RecordStatusDeleted, false, "recordList.action.details", "interview.status.deleted"],
    [42, true, "recordList.action.details", "common.none"],
  ])("status %i: active %s, action %s, badge %s", (status, active, action, badge) => {
    expect(isRecordActive(status)).toBe(active);
    expect(recordActionKey(status)).toBe(action);
    expect(recordStatusBadge(status).label).toBe(badge);
  });

  it.each([
    [0, 1],
    [1, 1],
    [10, 1],
    [11, 2],
    [21, 3],
  ])("%i records make %i pages", (count, pages) => expect(recordPageCount(count)).toBe(pages));

  it("writes start times in local time", () => {
    const seconds = new Date(2026, 0, 5, 14, 7).getTime() / 1000;
    expect(formatRecordStartTime(seconds)).toBe("2026-01-05 14:07");
    expect(formatRecordStartTimeEnglish(seconds)).toBe("Jan 5, 2026 2:07 PM");
    expect(formatRecordStartTimeEnglish(new Date(2026, 11, 31, 0, 30).getTime() / 1000)).toBe("Dec 31, 2026 12:30 AM");
    expect(formatRecordStartTime(Number.NaN)).toBe("-");
  });

  it("reads a list reply, dropping malformed records and filling absent text", () => {
    const parsed = copilotRecordPageSchema.parse({
      records: [{ id: 1, status: 2, company: null, start_time: 5, duration: -5, consume_time: 100 }, { id: "x" }, { id: 3, status: 1, position: "后端" }],
      count: 12,
    });
    expect(parsed.count).toBe(12);
    expect(parsed.records).toEqual([
      { id: 1, status: 2, company: "", position: "", start_time: 5, duration: -5, consume_time: 100 },
      { id: 3, status: 1, company: "", position: "后端", start_time: 0, duration: undefined, consume_time: undefined },
    ]);
    expect(copilotRecordPageSchema.parse({}).records).toEqual([]);
  });
});
