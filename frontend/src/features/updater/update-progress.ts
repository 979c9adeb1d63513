/**
 * Download progress of an update, from the updater's Started / Progress /
 * Finished messages. The percentage is a whole number kept within 0–100, also
 * when a server sends more bytes than it announced; with no announced size it
 * stays 0 until the download finishes, and so does the line's size
 * ("0 KB / 0 KB (0%)"): bytes of an unknown whole are no share of anything.
 */
import type { UpdateDownloadEvent } from "@/native";

export interface UpdateProgress {
  /** Bytes received so far. */
  downloaded: number;
  /** Announced size in bytes; 0 when the server gave none. */
  total: number;
  /** Whole number 0..100. */
  percentage: number;
}

export const initialUpdateProgress: UpdateProgress = Object.freeze({ downloaded: 0, total: 0, percentage: 0 });

function percentOf(downloaded: number, total: number): number {
  if (total <= 0) return 0;
  return Math.min(100, Math.max(0, Math.round((downloaded / total) * 100)));
}

export function applyDownloadEvent(progress: UpdateProgress, event: UpdateDownloadEvent): UpdateProgress {
  switch (event.event) {
    case "Started": {
      const length = event.data.contentLength;
      const total = typeof length === "number" && Number.isFinite(length) && length > 0 ? length : 0;
      return { downloaded: 0, total, percentage: 0 };
    }
    case "Progress": {
      const chunk = Number.isFinite(event.data.chunkLength) ? Math.max(0, event.data.chunkLength) : 0;
      const downloaded = progress.downloaded + chunk;
      return { downloaded, total: progress.total, percentage: percentOf(downloaded, progress.total) };
    }
    case "Finished":
      return { downloaded: progress.total, total: progress.total, percentage: 100 };
    default:
      return progress;
  }
}

const kilobytes = (bytes: number) => Math.round(bytes / 1024);

/** "512 KB / 2048 KB (25%)"; "0 KB / 0 KB (0%)" while the size is unknown. */
export function progressLine(progress: UpdateProgress): string {
  const downloaded = progress.total > 0 ? progress.downloaded : 0;
  return `${kilobytes(downloaded)} KB / ${kilobytes(progress.total)} KB (${progress.percentage}%)`;
}
