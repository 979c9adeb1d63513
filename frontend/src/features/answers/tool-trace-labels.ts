/**
 * Interface texts of the tool trace. Tool names, statuses and stages come
 * from the service; the known ones have texts, unknown ones fall back to
 * the service's own words.
 */
import type { TFunction } from "i18next";
import { uiKey, type UiTextKey } from "@/i18n";
import { effectiveToolStatus, type ImageOperation, type ToolEntry, type ToolName, type ToolStatus } from "./tool-trace";

type Translate = TFunction;

export const toolNameKeys: Record<ToolName, UiTextKey> = {
  web_search: uiKey("interview.detail.toolTrace.tools.web_search"),
  image_process: uiKey("interview.detail.toolTrace.tools.image_process"),
  calculator: uiKey("interview.detail.toolTrace.tools.calculator"),
  code_interpreter: uiKey("interview.detail.toolTrace.tools.code_interpreter"),
  knowledge_recall: uiKey("interview.detail.toolTrace.tools.knowledge_recall"),
};

export const toolStatusKeys: Record<ToolStatus, UiTextKey> = {
  in_progress: uiKey("interview.detail.toolTrace.status.in_progress"),
  completed: uiKey("interview.detail.toolTrace.status.completed"),
  failed: uiKey("interview.detail.toolTrace.status.failed"),
  skipped: uiKey("interview.detail.toolTrace.status.skipped"),
};

const summaryKeys: Record<ToolName, Record<"in_progress" | "failed" | "skipped" | "completed", UiTextKey> & { completedWithCount?: UiTextKey }> = {
  web_search: {
    in_progress: uiKey("interview.detail.toolTrace.summary.web_search.in_progress"),
    failed: uiKey("interview.detail.toolTrace.summary.web_search.failed"),
    skipped: uiKey("interview.detail.toolTrace.summary.web_search.skipped"),
    completed: uiKey("interview.detail.toolTrace.summary.web_search.completed"),
    completedWithCount: uiKey("interview.detail.toolTrace.summary.web_search.completedWithCount"),
  },
  image_process: {
    in_progress: uiKey("interview.detail.toolTrace.summary.image_process.in_progress"),
    failed: uiKey("interview.detail.toolTrace.summary.image_process.failed"),
    skipped: uiKey("interview.detail.toolTrace.summary.image_process.skipped"),
    completed: uiKey("interview.detail.toolTrace.summary.image_process.completed"),
    completedWithCount: uiKey("interview.detail.toolTrace.summary.image_process.completedWithCount"),
  },
  calculator: {
    in_progress: uiKey("interview.detail.toolTrace.summary.calculator.in_progress"),
    failed: uiKey("interview.detail.toolTrace.summary.calculator.failed"),
    skipped: uiKey("interview.detail.toolTrace.summary.calculator.skipped"),
    completed: uiKey("interview.detail.toolTrace.summary.calculator.completed"),
  },
  code_interpreter: {
    in_progress: uiKey("interview.detail.toolTrace.summary.code_interpreter.in_progress"),
    failed: uiKey("interview.detail.toolTrace.summary.code_interpreter.failed"),
    skipped: uiKey("interview.detail.toolTrace.summary.code_interpreter.skipped"),
    completed: uiKey("interview.detail.toolTrace.summary.code_interpreter.completedWithCount"),
    completedWithCount: uiKey("interview.detail.toolTrace.summary.code_interpreter.completedWithCount"),
  },
  knowledge_recall: {
    in_progress: uiKey("interview.detail.toolTrace.summary.knowledge_recall.in_progress"),
    failed: uiKey("interview.detail.toolTrace.summary.knowledge_recall.failed"),
    skipped: uiKey("interview.detail.toolTrace.summary.knowledge_recall.skipped"),
    completed: uiKey("interview.detail.toolTrace.summary.knowledge_recall.completed"),
  },
};

/** The chip label of an entry by its effective status. */
export function toolSummaryLabel(t: Translate, entry: ToolEntry): string {
  const status = effectiveToolStatus(entry);
  const keys = summaryKeys[entry.tool];
  if (status !== "completed") return t(keys[status]);
  const results = entry.results;
  switch (entry.tool) {
    case "code_interpreter":
      return t(keys.completedWithCount!, { count: results?.code_interpreter?.execution_count ?? results?.code_interpreter?.executions?.length ?? 0 });
    case "web_search": {
      const count = results?.sources?.length ?? 0;
      return count > 0 ? t(keys.completedWithCount!, { count }) : t(keys.completed);
    }
    case "image_process": {
      const ops = results?.image_process?.operations ?? [];
      const count = results?.image_process?.image_count || ops.filter((op) => op.result_image_url).length || ops.length;
      return count > 0 ? t(keys.completedWithCount!, { count }) : t(keys.completed);
    }
    default:
      return t(keys.completed);
  }
}

const stageKeys: Record<string, UiTextKey> = {
  started: uiKey("interview.detail.toolTrace.stages.started"),
  searching: uiKey("interview.detail.toolTrace.stages.searching"),
  reading: uiKey("interview.detail.toolTrace.stages.reading"),
  calculating: uiKey("interview.detail.toolTrace.stages.calculating"),
  processing: uiKey("interview.detail.toolTrace.stages.processing"),
  recalling: uiKey("interview.detail.toolTrace.stages.recalling"),
  completed: uiKey("interview.detail.toolTrace.stages.completed"),
  failed: uiKey("interview.detail.toolTrace.stages.failed"),
  skipped: uiKey("interview.detail.toolTrace.stages.skipped"),
};

const codeStageKeys: Record<string, UiTextKey> = {
  queued: uiKey("interview.detail.toolTrace.code.stages.queued"),
  running: uiKey("interview.detail.toolTrace.code.stages.running"),
  result: uiKey("interview.detail.toolTrace.code.stages.result"),
  completed: uiKey("interview.detail.toolTrace.code.stages.completed"),
  failed: uiKey("interview.detail.toolTrace.code.stages.failed"),
};

const codeStatusKeys: Record<string, UiTextKey> = {
  queued: uiKey("interview.detail.toolTrace.code.status.queued"),
  running: uiKey("interview.detail.toolTrace.code.status.running"),
  in_progress: uiKey("interview.detail.toolTrace.code.status.in_progress"),
  completed: uiKey("interview.detail.toolTrace.code.status.completed"),
  failed: uiKey("interview.detail.toolTrace.code.status.failed"),
  incomplete: uiKey("interview.detail.toolTrace.code.status.incomplete"),
  cancelled: uiKey("interview.detail.toolTrace.code.status.cancelled"),
};

const imageActionTypeKeys: Record<string, UiTextKey> = {
  process: uiKey("interview.detail.toolTrace.imageActionTypes.process"),
  crop: uiKey("interview.detail.toolTrace.imageActionTypes.crop"),
  rotate: uiKey("interview.detail.toolTrace.imageActionTypes.rotate"),
  scale: uiKey("interview.detail.toolTrace.imageActionTypes.scale"),
  zoom: uiKey("interview.detail.toolTrace.imageActionTypes.zoom"),
  draw_line: uiKey("interview.detail.toolTrace.imageActionTypes.draw_line"),
  annotate: uiKey("interview.detail.toolTrace.imageActionTypes.annotate"),
  enhance: uiKey("interview.detail.toolTrace.imageActionTypes.enhance"),
};

/** The text of an entry's last event. */
export function lastEventText(t: Translate, entry: ToolEntry): string | null {
  const event = entry.events[entry.events.length - 1];
  if (!event) return null;
  if (entry.tool === "code_interpreter") {
    const key = codeStageKeys[event.stage];
    return key ? t(key) : (event.message ?? event.stage);
  }
  if (event.message) return event.message;
  const key = stageKeys[event.stage];
  return key ? t(key) : (event.display_key ?? event.stage);
}

export function codeStatusLabel(t: Translate, status: string | undefined): string {
  if (!status) return "";
  const key = codeStatusKeys[status];
  return key ? t(key) : status;
}

export function imageActionTypeLabel(t: Translate, op: ImageOperation): string {
  const type = op.type ?? op.action ?? "process";
  const key = imageActionTypeKeys[type];
  return key ? t(key) : type;
}

function compact(value: unknown): string {
  return typeof value === "string" ? value : JSON.stringify(value);
}

/** The details of an image operation, joined by " · ". */
export function imageActionDetails(t: Translate, op: ImageOperation): string {
  const parts: string[] = [];
  if (op.bbox !== undefined) parts.push(t("interview.detail.toolTrace.imageActionDetails.bbox", { bbox: compact(op.bbox) }));
  if (op.crop) parts.push(t("interview.detail.toolTrace.imageActionDetails.crop"));
  if (op.degree !== undefined && op.degree !== 0) parts.push(t("interview.detail.toolTrace.imageActionDetails.degree", { degree: op.degree }));
  if (op.scale !== undefined && op.scale > 0) parts.push(t("interview.detail.toolTrace.imageActionDetails.scale", { scale: op.scale }));
  if (op.points !== undefined) parts.push(t("interview.detail.toolTrace.imageActionDetails.points", { points: compact(op.points) }));
  if (op.draw_line) parts.push(t("interview.detail.toolTrace.imageActionDetails.drawLine"));
  return parts.join(" · ");
}
