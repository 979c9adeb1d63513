/**
 * `KnowledgeImportDialog`: choose or drop a file, parse it into an editable
 * preview on the service, and import the valid items; a document import
 * continues as a background task that the dialog polls while it is open.
 */
import { useQueryClient } from "@tanstack/react-query";
import { Download, FileUp, Trash2 } from "lucide-react";
import { useEffect, useRef, useState, type DragEvent } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { Alert, AlertDescription, Button, Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle, Progress, Textarea } from "@/components/ui";
import {
  confirmKnowledgeImport,
  downloadKnowledgeTemplate,
  fetchKnowledgeImportTask,
  invalidateKnowledge,
  previewKnowledgeImport,
  type KnowledgeImportTask,
  type KnowledgeType,
} from "@/services/api-endpoint-hooks";
import { displayErrorMessage } from "@/services/error-messages";
import { pollImportTask } from "./import-task-poller";
import {
  acceptedImportFormats,
  charCount,
  cutToChars,
  defaultKnowledgeCharLimit,
  defaultKnowledgeItemLimit,
  formatFileSize,
  importMaxBytes,
  importMaxSizeText,
  importProgressPercent,
  isAcceptedImportFile,
  qaCharCount,
  qaTemplateFormats,
} from "./knowledge-rules";

export interface KnowledgeImportDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  groupId: number;
  type: KnowledgeType;
  /** Items left before the group is full, from the group's own (unfiltered) item count. */
  remaining: number;
}

interface Pair {
  question: string;
  answer: string;
}

export function KnowledgeImportDialog(props: KnowledgeImportDialogProps) {
  const { t } = useTranslation();
  const client = useQueryClient();
  const inputRef = useRef<HTMLInputElement>(null);
  const [file, setFile] = useState<File | null>(null);
  const [parsing, setParsing] = useState(false);
  const [confirming, setConfirming] = useState(false);
  const [pairs, setPairs] = useState<Pair[] | null>(null);
  const [chunks, setChunks] = useState<string[] | null>(null);
  const [warnings, setWarnings] = useState<string[]>([]);
  const [sourceName, setSourceName] = useState("");
  const [task, setTask] = useState<KnowledgeImportTask | null>(null);
  const [taskError, setTaskError] = useState<string | null>(null);
  const [pollError, setPollError] = useState(false);
  const [fallbackTotal, setFallbackTotal] = useState(0);
  const formats = acceptedImportFormats(props.type);
  const formatsHint = t("knowledge.import.formatsHint", { formats: formats.join(", "), size: importMaxSizeText });
  const taskRunning = task !== null && task.status === "running" && taskError === null;

  const reset = () => {
    setFile(null);
    setPairs(null);
    setChunks(null);
    setWarnings([]);
    setTask(null);
    setTaskError(null);
    setPollError(false);
  };

  // Closing discards the file, the preview and the task (and stops its polling).
  useEffect(() => {
    if (!props.open) reset();
  }, [props.open]);

  const finish = (inserted: number | undefined, failed: unknown[] | undefined) => {
    toast.success(t("knowledge.import.confirmSuccess", { count: inserted ?? 0 }));
    if (failed && failed.length > 0) toast.warning(t("knowledge.import.partialFailed", { count: failed.length }));
    void invalidateKnowledge(client);
    props.onOpenChange(false);
  };

  const taskId = task?.task_id;
  useEffect(() => {
    if (!props.open || !taskId) return;
    return pollImportTask({
      fetchTask: (signal) => fetchKnowledgeImportTask(taskId, signal),
      onProgress: (next) => {
        setPollError(false);
        setTask(next);
      },
      onSuccess: (next) => {
        setTask(next);
        finish(next.inserted_count, next.failed_items);
      },
      onFailed: (next) => {
        setTask(next);
        const message = t("knowledge.import.taskFailed", { message: next.error_message || t("knowledge.import.unknownError") });
        setTaskError(message);
        toast.error(message);
        void invalidateKnowledge(client);
      },
      onPollError: () => {
        setPollError(true);
        toast.error(t("knowledge.import.taskPollFailed"));
      },
    });
    // The poller runs once per task; `finish` reads the latest props when it is called.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [props.open, taskId]);

  const choose = (next: File | undefined) => {
    if (!next) return;
    if (!isAcceptedImportFile(next.name, props.type)) {
      toast.error(t("knowledge.import.unsupportedFormat"));
      return;
    }
    // Over the size the drop zone states, the file is refused here, with the
    // drop zone's own text, rather than uploaded whole for the service to refuse.
    if (next.size > importMaxBytes) {
      toast.error(formatsHint);
      return;
    }
    reset();
    setFile(next);
  };

  const parse = async () => {
    if (props.remaining <= 0) return void toast.error(t("knowledge.detail.limitReached", { max: defaultKnowledgeItemLimit }));
    if (!file) return void toast.error(t("knowledge.import.fileRequired"));
    setParsing(true);
    try {
      const preview = await previewKnowledgeImport(file, props.groupId);
      setSourceName(preview.source_file_name || file.name);
      setWarnings(preview.warnings ?? []);
      if (props.type === "qa") setPairs((preview.qa_pairs ?? []).map((p) => ({ question: p.question ?? "", answer: p.answer ?? "" })));
      else setChunks((preview.chunks ?? []).map((c) => c.content ?? ""));
      toast.success(t("knowledge.import.previewSuccess"));
    } catch (error) {
      toast.error(displayErrorMessage(error) ?? t("knowledge.import.previewFailed"));
    } finally {
      setParsing(false);
    }
  };

  const validPairs = (pairs ?? []).filter((p) => p.question.trim() && p.answer.trim());
  const validChunks = (chunks ?? []).filter((c) => c.trim());
  const validCount = props.type === "qa" ? validPairs.length : validChunks.length;
  const overCapacity = validCount > props.remaining;
  const tooLong =
    props.type === "qa" ? validPairs.some((p) => qaCharCount(p.question, p.answer) > defaultKnowledgeCharLimit) : validChunks.some((c) => charCount(c.trim()) > defaultKnowledgeCharLimit);
  const hasPreview = pairs !== null || chunks !== null;

  const confirm = async () => {
    if (validCount === 0) return void toast.error((props.type === "qa" ? t("knowledge.import.emptyQa") : t("knowledge.import.emptyChunks")));
    if (overCapacity) return void toast.error(t("knowledge.import.limitExceeded", { count: validCount, remaining: props.remaining }));
    if (tooLong) return void toast.error(t("interfaceText.knowledgeImportCapacity", { limit: defaultKnowledgeCharLimit }));
    setConfirming(true);
    try {
      const sentChunks = validChunks.map((c) => ({ content: c.trim() }));
      const reply = await confirmKnowledgeImport({
        group_id: props.groupId,
        type: props.type,
        source_file_name: sourceName,
        ...(props.type === "qa" ? { qa_pairs: validPairs.map((p) => ({ question: p.question.trim(), answer: p.answer.trim() })) } : { chunks: sentChunks }),
      });
      if (props.type === "document" && reply.task_id) {
        const total = reply.total_count ?? sentChunks.length;
        setFallbackTotal(total);
        setTask({ task_id: reply.task_id, status: reply.status ?? "running", processed_count: 0, total_count: total, inserted_count: 0 });
        toast.info(t("knowledge.import.taskStarted", { count: total }));
      } else finish(reply.inserted_count, reply.failed_items);
    } catch (error) {
      toast.error(displayErrorMessage(error) ?? t("knowledge.import.confirmFailed"));
    } finally {
      setConfirming(false);
    }
  };

  const requestClose = (open: boolean) => {
    if (open) return props.onOpenChange(true);
    // A task that cannot be polled any more may be left; only a task known to run holds the dialog.
    if (taskRunning && !pollError) {
      toast.info(t("knowledge.import.taskStillRunning"));
      return;
    }
    props.onOpenChange(false);
  };

  const onDrop = (e: DragEvent) => {
    e.preventDefault();
    choose(e.dataTransfer.files[0]);
  };

  const downloadTemplate = async (format: "xlsx" | "csv") => {
    try {
      const blob = await downloadKnowledgeTemplate(format);
      const url = URL.createObjectURL(blob);
      const link = document.createElement("a");
      link.href = url;
      link.download = `knowledge_qa_template.${format}`;
      document.body.append(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(url), 0);
    } catch {
      toast.error(t("knowledge.import.templateDownloadFailed"));
    }
  };

  const processed = task?.processed_count ?? 0;
  const total = task?.total_count ?? fallbackTotal;

  return (
    <Dialog open={props.open} onOpenChange={requestClose}>
      <DialogContent className="max-h-[90vh] overflow-y-auto sm:max-w-2xl" data-slot="knowledge-import-dialog">
        <DialogHeader>
          <DialogTitle>{(props.type === "qa" ? t("knowledge.import.qaTitle") : t("knowledge.import.documentTitle"))}</DialogTitle>
          <DialogDescription>{t("knowledge.import.description")}</DialogDescription>
        </DialogHeader>
        {task ? (
          <div className="space-y-3" data-slot="knowledge-import-task" data-status={taskError ? "failed" : task.status}>
            {taskError ? (
              <Alert variant="destructive">
                <AlertDescription>{taskError}</AlertDescription>
              </Alert>
            ) : (
              <>
                <p className="text-sm">{t("knowledge.import.taskRunning", { processed, total })}</p>
                <Progress value={importProgressPercent(processed, total)} aria-label={t("knowledge.import.taskRunning", { processed, total })} />
                {pollError && <p className="text-sm text-destructive">{t("knowledge.import.taskPollFailed")}</p>}
              </>
            )}
          </div>
        ) : (
          <div className="space-y-3">
            <div
              role="button"
              tabIndex={0}
              onClick={() => inputRef.current?.click()}
              onKeyDown={(e) => (e.key === "Enter" || e.key === " ") && inputRef.current?.click()}
              onDragOver={(e) => e.preventDefault()}
              onDrop={onDrop}
              className="flex cursor-pointer flex-col items-center gap-2 rounded-lg border border-dashed p-6 text-center text-sm"
              data-slot="knowledge-drop-zone"
            >
              <FileUp className="size-6 text-muted-foreground" />
              <span>{t("knowledge.import.dropHint")}</span>
              <span className="text-xs text-muted-foreground">{formatsHint}</span>
              {file && (
                <span className="font-medium" data-slot="knowledge-import-file">
                  {file.name} · {formatFileSize(file.size)}
                </span>
              )}
            </div>
            <input
              ref={inputRef}
              type="file"
              hidden
              accept={formats.map((f) => `.${f}`).join(",")}
              aria-label={t("knowledge.import.chooseFile")}
              onChange={(e) => {
                choose(e.target.files?.[0]);
                e.target.value = "";
              }}
            />
            {props.type === "qa" && (
              <div className="flex flex-wrap items-center gap-2 text-sm">
                <span className="text-muted-foreground">{t("knowledge.import.templates")}</span>
                {qaTemplateFormats.map((format) => (
                  <Button key={format} type="button" variant="outline" size="sm" onClick={() => void downloadTemplate(format)}>
                    <Download />
                    {format.toUpperCase()}
                  </Button>
                ))}
              </div>
            )}
            <Button type="button" variant="secondary" disabled={parsing} onClick={() => void parse()}>
              {parsing ? t("knowledge.import.parsing") : t("knowledge.import.parse")}
            </Button>
            {warnings.length > 0 && (
              <ul className="list-disc pl-5 text-sm text-amber-600" aria-label={t("knowledge.import.warnings")}>
                {warnings.map((w, i) => (
                  <li key={i}>{w}</li>
                ))}
              </ul>
            )}
            {hasPreview && (
              <section className="space-y-2" aria-label={t("knowledge.import.preview")}>
                <p className="text-sm font-medium">{t("knowledge.import.remainingSlots", { count: props.remaining })}</p>
                {overCapacity && (
                  <Alert variant="destructive" data-slot="knowledge-import-limit">
                    <AlertDescription>{t("knowledge.import.limitExceeded", { count: validCount, remaining: props.remaining })}</AlertDescription>
                  </Alert>
                )}
                {tooLong && (
                  <Alert variant="destructive">
                    <AlertDescription>{t("interfaceText.knowledgeImportCapacity", { limit: defaultKnowledgeCharLimit })}</AlertDescription>
                  </Alert>
                )}
                <ol className="space-y-2">
                  {(pairs ?? []).map((pair, i) => (
                    <li key={i} className="flex gap-2 rounded-md border p-2" data-slot="knowledge-import-item">
                      <span className="w-6 shrink-0 text-sm text-muted-foreground">{i + 1}</span>
                      <div className="flex-1 space-y-1">
                        <Textarea aria-label={t("knowledge.detail.questionLabel")} value={pair.question} rows={1}
                          onChange={(e) => setPairs((list) => list!.map((p, j) => (j === i ? { ...p, question: cutToChars(e.target.value) } : p)))} />
                        <Textarea aria-label={t("knowledge.detail.answerLabel")} value={pair.answer} rows={2}
                          onChange={(e) => setPairs((list) => list!.map((p, j) => (j === i ? { ...p, answer: cutToChars(e.target.value) } : p)))} />
                      </div>
                      <Button type="button" variant="ghost" size="icon" aria-label={t("knowledge.import.removeItem", { index: i + 1 })} onClick={() => setPairs((list) => list!.filter((_, j) => j !== i))}>
                        <Trash2 />
                      </Button>
                    </li>
                  ))}
                  {(chunks ?? []).map((chunk, i) => (
                    <li key={i} className="flex gap-2 rounded-md border p-2" data-slot="knowledge-import-item">
                      <span className="w-6 shrink-0 text-sm text-muted-foreground">{i + 1}</span>
                      <Textarea className="flex-1" aria-label={t("knowledge.detail.contentLabel")} value={chunk} rows={3}
                        onChange={(e) => setChunks((list) => list!.map((c, j) => (j === i ? cutToChars(e.target.value) : c)))} />
                      <Button type="button" variant="ghost" size="icon" aria-label={t("knowledge.import.removeItem", { index: i + 1 })} onClick={() => setChunks((list) => list!.filter((_, j) => j !== i))}>
                        <Trash2 />
                      </Button>
                    </li>
                  ))}
                </ol>
              </section>
            )}
          </div>
        )}
        <DialogFooter>
          <Button type="button" variant="outline" disabled={taskRunning && !pollError} onClick={() => requestClose(false)}>
            {task ? t("knowledge.import.close") : t("common.cancel")}
          </Button>
          {!task && (
            <Button type="button" disabled={!hasPreview || confirming || overCapacity || tooLong} onClick={() => void confirm()}>
              {confirming ? t("knowledge.import.confirming") : t("knowledge.import.confirm")}
            </Button>
          )}
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
