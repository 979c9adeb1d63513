/**
 * The import dialog: choose a PDF, DOC or DOCX file (click or drop), have
 * the service parse it into a draft, review and correct the draft, save it
 * as a new resume. Closing the dialog in any state (also while a request
 * runs) forgets the file, the draft and both requests, so the next opening
 * starts afresh; a reply that arrives after the close is ignored.
 */
import { FileUp, Loader2 } from "lucide-react";
import { useRef, useState, type DragEvent } from "react";
import { useTranslation } from "react-i18next";
import { useLocation, useNavigate as useRouterNavigate } from "react-router";
import { toast } from "sonner";
import { Alert, AlertDescription, AlertTitle, Button, Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle, mergeClassNames } from "@/components/ui";
import { savedResumeId, useImportResumeFile, useResumeSave } from "@/services/api-endpoint-hooks";
import { displayErrorMessage } from "@/services/error-messages";
import { keepFromMe } from "@/lib/from-me-navigation";
import { ResumeFields, saveProblemText } from "./resume-fields";
import { formatFileSize, isResumeImportFile, nameFromFile, prepareResumeSave, type Resume } from "./resume-rules";

export function ResumeImportDialog({ open, onOpenChange }: { open: boolean; onOpenChange(open: boolean): void }) {
  const { t } = useTranslation();
  const navigate = useRouterNavigate();
  const location = useLocation();
  const input = useRef<HTMLInputElement>(null);
  const parse = useImportResumeFile();
  const save = useResumeSave();
  const [file, setFile] = useState<File | null>(null);
  const [dragging, setDragging] = useState(false);
  const [draft, setDraft] = useState<Resume | null>(null);
  const [draftId, setDraftId] = useState<string | undefined>(undefined);
  const busy = parse.isPending || save.isPending;
  // Each closing starts a new visit; a request's reply belongs to the visit that sent it.
  const visit = useRef(0);

  const close = () => {
    visit.current += 1;
    setFile(null);
    setDraft(null);
    setDraftId(undefined);
    setDragging(false);
    parse.reset();
    save.reset();
    if (input.current) input.current.value = "";
    onOpenChange(false);
  };

  const choose = (chosen: File | undefined) => {
    if (!chosen) return;
    if (!isResumeImportFile(chosen.name)) {
      toast.error(t("resume.import.unsupportedFormat"));
      return;
    }
    setFile(chosen);
  };

  const startParse = async () => {
    if (!file) return;
    const sent = visit.current;
    try {
      const result = await parse.mutateAsync(file);
      if (visit.current !== sent) return;
      const parsed = result.parsed_resume;
      setDraft({ ...parsed, id: 0, name: parsed.name || nameFromFile(file.name) });
      setDraftId(result.draft_id);
      toast.success(t("resume.import.parseSuccess"));
    } catch (error) {
      if (visit.current === sent) toast.error(displayErrorMessage(error) ?? t("resume.import.parseFailed"));
    }
  };

  const saveDraft = async () => {
    if (!draft) return;
    const prepared = prepareResumeSave({ ...draft, id: 0 }, { trimName: true, draftId });
    if (!prepared.ok) {
      toast.error(saveProblemText(t as never, prepared.problem));
      return;
    }
    const sent = visit.current;
    try {
      const reply = await save.mutateAsync(prepared.body);
      if (visit.current !== sent) return;
      toast.success(t("resume.import.saveSuccess"));
      const id = savedResumeId(reply);
      close();
      void navigate(keepFromMe(location.search, id !== undefined ? `/resume/${id}` : "/resume"));
    } catch (error) {
      if (visit.current === sent) toast.error(displayErrorMessage(error) ?? t("resume.import.saveFailed"));
    }
  };

  const onDrop = (event: DragEvent) => {
    event.preventDefault();
    setDragging(false);
    if (!busy) choose(event.dataTransfer.files[0]);
  };

  return (
    <Dialog open={open} onOpenChange={(o) => (o ? onOpenChange(true) : close())}>
      <DialogContent className={mergeClassNames("max-h-[90vh] overflow-y-auto", draft ? "sm:max-w-4xl" : "sm:max-w-lg")}>
        <DialogHeader>
          <DialogTitle>{t("resume.import.title")}</DialogTitle>
          <DialogDescription>{t("resume.import.description")}</DialogDescription>
        </DialogHeader>
        {draft === null ? (
          <>
            <button
              type="button"
              data-slot="resume-import-drop"
              disabled={busy}
              onClick={() => input.current?.click()}
              onDragOver={(e) => {
                e.preventDefault();
                if (!busy) setDragging(true);
              }}
              onDragLeave={() => setDragging(false)}
              onDrop={onDrop}
              className={mergeClassNames(
                "flex flex-col items-center gap-2 rounded-xl border-2 border-dashed p-6 text-center disabled:opacity-60",
                dragging && "border-primary bg-primary/5",
              )}
            >
              <FileUp className="size-8 text-muted-foreground" />
              <span className="font-medium">{t("resume.import.dropTitle")}</span>
              <span className="text-sm text-muted-foreground">{t("resume.import.dropDescription")}</span>
              <span className="text-xs text-muted-foreground">{t("resume.import.supportedFormats")}</span>
            </button>
            <input
              ref={input}
              type="file"
              className="sr-only"
              tabIndex={-1}
              aria-label={t("resume.import.chooseFile")}
              accept=".pdf,.doc,.docx"
              disabled={busy}
              onChange={(e) => choose(e.target.files?.[0])}
            />
            {file && (
              <p data-slot="resume-import-file" className="flex justify-between gap-2 rounded-md border px-3 py-2 text-sm">
                <span className="truncate">{file.name}</span>
                <span className="text-muted-foreground">{formatFileSize(file.size)}</span>
              </p>
            )}
            {parse.isPending && (
              <p role="status" className="flex items-center gap-2 text-sm text-muted-foreground">
                <Loader2 className="size-4 animate-spin" />
                {t("resume.import.parsing")}
              </p>
            )}
            <DialogFooter>
              <Button variant="outline" disabled={busy} onClick={close}>
                {t("common.cancel")}
              </Button>
              <Button disabled={!file || busy} onClick={() => void startParse()}>
                {parse.isPending && <Loader2 className="animate-spin" />}
                {t("resume.import.startParse")}
              </Button>
            </DialogFooter>
          </>
        ) : (
          <>
            <Alert>
              <AlertTitle>{t("resume.import.previewReady")}</AlertTitle>
              <AlertDescription>{t("resume.import.previewDescription")}</AlertDescription>
            </Alert>
            <ResumeFields draft={draft} onChange={setDraft} mode="import" disabled={busy} />
            <DialogFooter>
              <Button variant="outline" disabled={busy} onClick={close}>
                {t("common.cancel")}
              </Button>
              <Button disabled={busy} onClick={() => void saveDraft()}>
                {save.isPending && <Loader2 className="animate-spin" />}
                {t("resume.import.saveAsResume")}
              </Button>
            </DialogFooter>
          </>
        )}
      </DialogContent>
    </Dialog>
  );
}
