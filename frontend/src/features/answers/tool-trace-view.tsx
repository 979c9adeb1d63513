/** Display of the tool trace: chips per visible tool, their details, code results, sources. */
import { Loader2, Zap } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { CopyButton } from "@/components/markdown/copy-button";
import { externalLinkClickHandler, safeExternalUrl } from "@/components/markdown/external-link";
import { Collapsible, CollapsibleContent, CollapsibleTrigger, mergeClassNames, Popover, PopoverContent, PopoverTrigger } from "@/components/ui";
import type { VisionProgressStage } from "@/features/questions/session-message";
import {
  codeStatusLabel,
  imageActionDetails,
  imageActionTypeLabel,
  lastEventText,
  toolNameKeys,
  toolStatusKeys,
  toolSummaryLabel,
} from "./tool-trace-labels";
import { ToolImagePreview } from "./tool-image-preview";
import { effectiveToolStatus, isToolTraceVisible, type CodeExecution, type ToolEntry, type ToolSource, type ToolStatus, type ToolTrace } from "./tool-trace";

const chipColours: Record<ToolStatus, string> = {
  in_progress: "border-blue-300 bg-blue-50 text-blue-700 dark:border-blue-800 dark:bg-blue-950 dark:text-blue-300",
  completed: "border-emerald-300 bg-emerald-50 text-emerald-700 dark:border-emerald-800 dark:bg-emerald-950 dark:text-emerald-300",
  failed: "border-red-300 bg-red-50 text-red-700 dark:border-red-800 dark:bg-red-950 dark:text-red-300",
  skipped: "border-slate-300 bg-slate-50 text-slate-600 dark:border-slate-700 dark:bg-slate-900 dark:text-slate-300",
};

/** Whether an entry has details worth opening. */
export function hasToolDetails(entry: ToolEntry): boolean {
  const r = entry.results;
  return Boolean(
    entry.error ||
      entry.events.length > 0 ||
      (r?.sources?.length ?? 0) > 0 ||
      (r?.image_process?.image_count ?? 0) > 0 ||
      (r?.image_process?.operations?.length ?? 0) > 0 ||
      (r?.image_process?.actions?.length ?? 0) > 0 ||
      r?.calculator?.result !== undefined ||
      r?.calculator?.error !== undefined ||
      (r?.code_interpreter?.execution_count ?? 0) > 0 ||
      (r?.code_interpreter?.executions?.length ?? 0) > 0 ||
      (r?.knowledge?.items?.length ?? 0) > 0,
  );
}

export function ToolSourceLink({ source }: { source: ToolSource }) {
  const { t } = useTranslation();
  const title = source.title || t("interview.detail.toolTrace.untitledSource");
  const site = source.site || source.site_name || source.url || "";
  const url = safeExternalUrl(source.url);
  const body = (
    <>
      <span className="font-medium">{title}</span>
      {site ? <span className="ml-1 text-muted-foreground">{site}</span> : null}
    </>
  );
  if (!url) return <span className="block truncate text-xs">{body}</span>;
  return (
    <a href={url} target="_blank" rel="noreferrer noopener" onClick={externalLinkClickHandler(url)} className="block truncate text-xs hover:underline">
      {body}
    </a>
  );
}

export function CodeExecutionResults({ entry }: { entry: ToolEntry }) {
  const { t } = useTranslation();
  const code = entry.results?.code_interpreter;
  const executions: CodeExecution[] = code?.executions ?? [];
  return (
    <div className="space-y-1.5">
      {executions.map((execution, index) => (
        <Collapsible key={execution.id} defaultOpen={index === 0} className="rounded border border-border">
          <CollapsibleTrigger className="flex w-full items-center justify-between px-2 py-1 text-left text-xs font-medium">
            <span>{t("interview.detail.toolTrace.code.execution", { count: index + 1 })}</span>
            <span className="text-muted-foreground">{codeStatusLabel(t, execution.status)}</span>
          </CollapsibleTrigger>
          <CollapsibleContent className="space-y-1 px-2 pb-2">
            <div className="flex items-center justify-between text-[11px] text-muted-foreground">
              <span>{t("interview.detail.toolTrace.code.source")}</span>
              <CopyButton text={execution.code ?? ""} />
            </div>
            <pre className="max-h-48 overflow-auto rounded bg-slate-900 p-2 text-[11px] whitespace-pre-wrap text-slate-100">{execution.code ?? ""}</pre>
            <div className="flex items-center justify-between text-[11px] text-muted-foreground">
              <span>{t("interview.detail.toolTrace.code.output")}</span>
              <CopyButton text={execution.logs ?? ""} />
            </div>
            <pre className="max-h-48 overflow-auto rounded bg-muted p-2 text-[11px] whitespace-pre-wrap">
              {execution.logs || t("interview.detail.toolTrace.code.noOutput")}
            </pre>
            {execution.truncated ? <div className="text-[11px] text-muted-foreground">{t("interview.detail.toolTrace.code.truncated")}</div> : null}
          </CollapsibleContent>
        </Collapsible>
      ))}
      {(code?.execution_count ?? 0) > 0 && executions.length === 0 ? (
        <div className="text-xs text-muted-foreground">{t("interview.detail.toolTrace.code.noDetails")}</div>
      ) : null}
      {code?.details_truncated ? <div className="text-[11px] text-muted-foreground">{t("interview.detail.toolTrace.code.truncated")}</div> : null}
    </div>
  );
}

export interface ToolTraceDetailsProps {
  entry: ToolEntry;
  imageHeaders?: Record<string, string>;
}

export function ToolTraceDetails({ entry, imageHeaders }: ToolTraceDetailsProps) {
  const { t } = useTranslation();
  const status = effectiveToolStatus(entry);
  const eventText = lastEventText(t, entry);
  const r = entry.results;
  const operations = [...(r?.image_process?.operations ?? []), ...(r?.image_process?.actions ?? [])];
  return (
    <div className="max-w-sm space-y-2 text-xs" data-testid={`tool-details-${entry.tool}`}>
      <div className="flex items-center justify-between gap-3 font-medium">
        <span>{t(toolNameKeys[entry.tool])}</span>
        <span className="text-muted-foreground">{t(toolStatusKeys[status])}</span>
      </div>
      {eventText ? <div className="text-muted-foreground">{eventText}</div> : null}
      {entry.error ? <div className="text-red-600 dark:text-red-400">{entry.error}</div> : null}
      {(r?.image_process?.image_count ?? 0) > 0 ? <div>{t("interview.detail.toolTrace.imageCount", { count: r!.image_process!.image_count })}</div> : null}
      {operations.length > 0 ? (
        <div className="space-y-1.5">
          <div className="font-medium">{t("interview.detail.toolTrace.imageActions")}</div>
          {operations.map((op, index) => {
            const details = imageActionDetails(t, op);
            return (
              <div key={index} className="rounded border border-border p-1.5">
                <div>
                  <span className="font-medium">{imageActionTypeLabel(t, op)}</span>
                  {op.image_index !== undefined ? (
                    <span className="ml-1 text-muted-foreground">{t("interview.detail.toolTrace.imageIndex", { index: op.image_index + 1 })}</span>
                  ) : null}
                </div>
                {op.summary ? <div>{op.summary}</div> : null}
                {details ? <div className="text-muted-foreground">{details}</div> : null}
                {op.result_image_url ? <ToolImagePreview url={op.result_image_url} {...(imageHeaders ? { extraHeaders: imageHeaders } : {})} /> : null}
              </div>
            );
          })}
        </div>
      ) : null}
      {entry.tool === "code_interpreter" ? <CodeExecutionResults entry={entry} /> : null}
      {r?.calculator && (r.calculator.result !== undefined || r.calculator.error !== undefined) ? (
        <div className="font-mono">
          {r.calculator.expression ? `${r.calculator.expression} = ` : ""}
          {r.calculator.error ?? r.calculator.result}
        </div>
      ) : null}
      {(r?.knowledge?.items?.length ?? 0) > 0 ? (
        <div className="space-y-1">
          <div className="font-medium">{t("interview.detail.toolTrace.knowledgeItems")}</div>
          {r!.knowledge!.items!.map((item, index) => (
            <div key={index} className="rounded border border-border p-1.5">
              <div className="font-medium">{item.question}</div>
              <div className="text-muted-foreground">{item.answer}</div>
            </div>
          ))}
        </div>
      ) : null}
      {(r?.sources?.length ?? 0) > 0 ? (
        <div className="space-y-1">
          <div className="font-medium">{t("interview.detail.toolTrace.sources")}</div>
          {r!.sources!.map((source, index) => (
            <ToolSourceLink key={`${source.url ?? ""}-${index}`} source={source} />
          ))}
        </div>
      ) : null}
    </div>
  );
}

export interface ToolTraceChipProps {
  entry: ToolEntry;
  compact?: boolean;
  imageHeaders?: Record<string, string>;
}

export function ToolTraceChip({ entry, compact = false, imageHeaders }: ToolTraceChipProps) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const status = effectiveToolStatus(entry);
  const label = toolSummaryLabel(t, entry);
  const chip = (
    <span
      className={mergeClassNames(
        "inline-flex items-center gap-1 rounded-full border px-2 py-0.5 font-medium",
        compact ? "text-[11px]" : "text-xs",
        chipColours[status],
      )}
      data-status={status}
      data-tool={entry.tool}
    >
      {status === "in_progress" ? <Loader2 className="size-3 animate-spin" aria-hidden /> : null}
      {label}
    </span>
  );
  if (!hasToolDetails(entry)) return chip;
  // The code interpreter opens on click; the others also on hover.
  const hover = entry.tool !== "code_interpreter";
  return (
    <Popover open={open} onOpenChange={setOpen}>
      <PopoverTrigger asChild>
        <button
          type="button"
          className="cursor-pointer"
          onMouseEnter={hover ? () => setOpen(true) : undefined}
          onMouseLeave={hover ? () => setOpen(false) : undefined}
        >
          {chip}
        </button>
      </PopoverTrigger>
      <PopoverContent className="w-auto max-w-sm p-3">
        <ToolTraceDetails entry={entry} {...(imageHeaders ? { imageHeaders } : {})} />
      </PopoverContent>
    </Popover>
  );
}

export interface ToolTraceSummaryProps {
  trace: ToolTrace | null | undefined;
  compact?: boolean;
  inline?: boolean;
  /** Extra headers of the tool-image previews. */
  imageHeaders?: Record<string, string>;
}

/** One chip per visible tool. */
export function ToolTraceSummary({ trace, compact = false, inline = false, imageHeaders }: ToolTraceSummaryProps) {
  const visible = trace?.tools.filter(isToolTraceVisible) ?? [];
  if (visible.length === 0) return null;
  return (
    <div className={mergeClassNames("flex flex-wrap items-center gap-1.5", inline ? "inline-flex" : "my-1")} data-testid="tool-trace">
      {visible.map((entry) => (
        <ToolTraceChip key={entry.tool} entry={entry} compact={compact} {...(imageHeaders ? { imageHeaders } : {})} />
      ))}
    </div>
  );
}

export function FastResponseBadge({ fastResponse }: { fastResponse?: boolean }) {
  const { t } = useTranslation();
  if (!fastResponse) return null;
  return (
    <span title={t("interview.fastResponse.label")} aria-label={t("interview.fastResponse.label")} className="inline-flex text-amber-500">
      <Zap className="size-3.5 fill-current" />
    </span>
  );
}

export function VisionProgress({ stage, trace }: { stage: VisionProgressStage; trace?: ToolTrace | null }) {
  const { t } = useTranslation();
  return (
    <div className="flex flex-wrap items-center gap-2 text-sm text-muted-foreground">
      <Loader2 className="size-4 animate-spin" aria-hidden />
      <span>{stage === "uploading" ? t("interview.detail.visionProgress.uploading") : t("interview.detail.visionProgress.aiThinking")}</span>
      <ToolTraceSummary trace={trace} compact inline />
    </div>
  );
}
