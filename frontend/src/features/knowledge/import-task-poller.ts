/**
 * Polls a background import until it ends: the first request 800 ms after
 * the task is shown, the next 1,500 ms after each "running" reply, and
 * 3,000 ms after a request that failed. Stopping (the dialog closed) cancels
 * the pending request's timer and ignores a reply still on its way.
 */
import type { KnowledgeImportTask } from "@/services/api-endpoint-hooks";
import { importPollFirstMs, importPollNextMs, importPollRetryMs } from "./knowledge-rules";

export interface ImportTaskPollerHandlers {
  fetchTask(signal: AbortSignal): Promise<KnowledgeImportTask>;
  onProgress(task: KnowledgeImportTask): void;
  onSuccess(task: KnowledgeImportTask): void;
  onFailed(task: KnowledgeImportTask): void;
  onPollError(error: unknown): void;
}

export function pollImportTask(handlers: ImportTaskPollerHandlers): () => void {
  let stopped = false;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const controller = new AbortController();
  const schedule = (ms: number) => {
    if (!stopped) timer = setTimeout(() => void poll(), ms);
  };
  const poll = async () => {
    let task: KnowledgeImportTask;
    try {
      task = await handlers.fetchTask(controller.signal);
    } catch (error) {
      if (stopped) return;
      console.warn("Import task status request failed", error);
      handlers.onPollError(error);
      schedule(importPollRetryMs);
      return;
    }
    if (stopped) return;
    if (task.status === "success") handlers.onSuccess(task);
    else if (task.status === "failed") handlers.onFailed(task);
    else {
      handlers.onProgress(task);
      schedule(importPollNextMs);
    }
  };
  schedule(importPollFirstMs);
  return () => {
    stopped = true;
    if (timer !== undefined) clearTimeout(timer);
    controller.abort();
  };
}
