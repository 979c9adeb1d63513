// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { KnowledgeImportTask } from "@/services/api-endpoint-hooks";
import { pollImportTask } from "./import-task-poller";

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const task = (status: KnowledgeImportTask["status"], processed = 0): KnowledgeImportTask => ({ task_id: "t", status, processed_count: processed, total_count: 4, inserted_count: processed });

function run(replies: (KnowledgeImportTask | Error)[]) {
  const times: number[] = [];
  const start = Date.now();
  const events: string[] = [];
  const stop = pollImportTask({
    fetchTask: async () => {
      times.push(Date.now() - start);
      const next = replies.shift()!;
      if (next instanceof Error) throw next;
      return next;
    },
    onProgress: (t) => events.push(`progress ${t.processed_count}`),
    onSuccess: () => events.push("success"),
    onFailed: () => events.push("failed"),
    onPollError: () => events.push("poll error"),
  });
  return { times, events, stop };
}

describe("pollImportTask", () => {
  it.each([
    ["three running replies, then success", [task("running", 1), task("running", 2), task("running", 3), task("success", 4)], [800, 2300, 3800, 5300], ["progress 1", "progress 2", "progress 3", "success"]],
    ["a failed poll waits 3 s before the next", [new Error("down"), task("running", 1), task("failed", 1)], [800, 3800, 5300], ["poll error", "progress 1", "failed"]],
    ["failed at once", [task("failed")], [800], ["failed"]],
  ])("%s", async (_name, replies, expectedTimes, expectedEvents) => {
    const { times, events } = run(replies);
    await vi.advanceTimersByTimeAsync(20_000);
    expect(times).toEqual(expectedTimes);
    expect(events).toEqual(expectedEvents);
  });

  it("stops polling when stopped, also while a poll keeps failing", async () => {
    const { times, stop, events } = run([new Error("down"), new Error("down"), new Error("down")]);
    await vi.advanceTimersByTimeAsync(4000);
    expect(times).toEqual([800, 3800]);
    stop();
    await vi.advanceTimersByTimeAsync(20_000);
    expect(times).toEqual([800, 3800]);
    expect(events).toEqual(["poll error", "poll error"]);
  });
});
