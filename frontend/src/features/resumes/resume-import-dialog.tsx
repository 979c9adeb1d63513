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
import { Alert, AlertDescription, AlertTitle, Button, Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle, Form, FormSubmitButton, mergeClassNames } from "@/components/ui";
import { savedResumeId, useImportResumeFile, useResumeSave } from "@/services/api-endpoint-hooks";
import { displayErrorMessage } from "@/services/error-messages";
import { keepFromMe } from "@/lib/from-me-navigation";
import { ResumeFields, useResumeForm } from "./resume-fields";
import { emptyResumeDraft, formatFileSize, isResumeImportFile, nameFromFile } from "./resume-rules";

export function ResumeImportDialog({ open, onOpenChange }: { open: boolean; onOpenChange(open: boolean): void }) {
  const { t } = useTranslation();
  const navigate = useRouterNavigate();
  const location = useLocation();
  const input = useRef<HTMLInputElement>(null);
  const parse = useImportResumeFile();
  const save = useResumeSave();
  const [file, setFile] = useState<File | null>(null);
  const [dragging, setDragging] = useState(false);
  // The parsed draft is reviewed in the form; until a parse succeeded the file choice shows.
  const { form, onInvalid } = useResumeForm("import", emptyResumeDraft());
  const [parsed, setParsed] = useState(false);
  const [draftId, setDraftId] = useState<string | undefined>(undefined);
  const busy = parse.isPending || save.isPending;
  // Each closing starts a new visit; a request's reply belongs to the visit that sent it.
  const visit = useRef(0);

  const close = () => {
    visit.current += 1;
    setFile(null);
    setParsed(false);
    form.reset(emptyResumeDraft());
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
      const draft = result.parsed_resume;
      form.reset({ ...draft, id: 0, name: draft.name || nameFromFile(file.name) });
      setParsed(true);
      setDraftId(result.draft_id);
      toast.success(t("resume.import.parseSuccess"));
    } catch (error) {
      if (visit.current === sent) toast.error(displayErrorMessage(error) ?? t("resume.import.parseFailed"));
    }
  };

  const saveDraft = form.handleSubmit(async (body) => {
    const sent = visit.current;
    try {
      const reply = await save.mutateAsync(draftId !== undefined ? { ...body, draft_id: draftId } : body);
      if (visit.current !== sent) return;
      toast.success(t("resume.import.saveSuccess"));
      const id = savedResumeId(reply);
      close();
      void navigate(keepFromMe(location.search, id !== undefined ? `/resume/${id}` : "/resume"));
    } catch (error) {
      if (visit.current === sent) toast.error(displayErrorMessage(error) ?? t("resume.import.saveFailed"));
    }
  }, onInvalid);

  const onDrop = (event: DragEvent) => {
    event.preventDefault();
    setDragging(false);
    if (!busy) choose(event.dataTransfer.files[0]);
  };

  return (
    <Dialog open={open} onOpenChange={(o) => (o ? onOpenChange(true) : close())}>
      <DialogContent className={mergeClassNames("max-h-[90vh] overflow-y-auto", parsed ? "sm:max-w-4xl" : "sm:max-w-lg")}>
        <DialogHeader>
          <DialogTitle>{t("resume.import.title")}</DialogTitle>
          <DialogDescription>{t("resume.import.description")}</DialogDescription>
        </DialogHeader>
        {!parsed ? (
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
          <Form {...form}>
            <form onSubmit={(e) => void saveDraft(e)} className="flex flex-col gap-4" noValidate>
              <Alert>
                <AlertTitle>{t("resume.import.previewReady")}</AlertTitle>
                <AlertDescription>{t("resume.import.previewDescription")}</AlertDescription>
              </Alert>
              <ResumeFields mode="import" disabled={busy} />
              <DialogFooter>
                <Button type="button" variant="outline" disabled={busy} onClick={close}>
                  {t("common.cancel")}
                </Button>
                <FormSubmitButton disabled={busy}>
                  {save.isPending && <Loader2 className="animate-spin" />}
                  {t("resume.import.saveAsResume")}
                </FormSubmitButton>
              </DialogFooter>
            </form>
          </Form>
        )}
      </DialogContent>
    </Dialog>
  );
}
