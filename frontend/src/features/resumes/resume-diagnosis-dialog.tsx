/**
 * The diagnosis dialog over the resume list (wide windows and the desktop
 * host): a job description, a confirmation, then the streamed review.
 * While a run streams the dialog cannot be closed; closing it afterwards
 * (or unmounting it) ends any stream and forgets the run.
 */
import { Loader2 } from "lucide-react";
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { useQueryClient } from "@tanstack/react-query";
import { toast } from "sonner";
import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
  Button,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  Label,
  Textarea,
} from "@/components/ui";
import { invalidateResumeHistories } from "@/services/api-endpoint-hooks";
import { buildDiagnosisBody } from "./diagnosis-stream";
import { DiagnosisOutput } from "./diagnosis-output";
import type { Resume } from "@/services/api-endpoint-hooks/resume-record";
import { useResumeDiagnosis } from "./use-resume-diagnosis";

export function ResumeDiagnosisDialog({ resume, onClose }: { resume: Resume | null; onClose(): void }) {
  const { t } = useTranslation();
  const client = useQueryClient();
  const run = useResumeDiagnosis();
  const [jobDescription, setJobDescription] = useState("");
  const [confirming, setConfirming] = useState(false);
  const [started, setStarted] = useState(false);
  const { reset } = run;

  useEffect(() => {
    reset();
    setJobDescription("");
    setConfirming(false);
    setStarted(false);
  }, [resume?.id, reset]);

  const close = () => {
    if (run.isLoading) return;
    reset();
    setJobDescription("");
    setStarted(false);
    onClose();
  };

  const start = async () => {
    if (!resume) return;
    setConfirming(false);
    setStarted(true);
    try {
      const outcome = await run.diagnose(buildDiagnosisBody(resume, jobDescription));
      if (outcome === "completed") {
        toast.success(t("resume.diagnosis.errors.diagnosisComplete"));
        await invalidateResumeHistories(client, resume.id);
      }
    } catch {
      toast.error(t("resume.diagnosis.errors.diagnosisFailed"));
    }
  };

  return (
    <Dialog open={resume !== null} onOpenChange={(open) => !open && close()}>
      <DialogContent
        hideCloseButton={run.isLoading}
        className="max-h-[90vh] overflow-y-auto sm:max-w-5xl"
        onEscapeKeyDown={(e) => run.isLoading && e.preventDefault()}
        onPointerDownOutside={(e) => run.isLoading && e.preventDefault()}
        onInteractOutside={(e) => run.isLoading && e.preventDefault()}
      >
        <DialogHeader>
          <DialogTitle>{t("resume.diagnosis.title")}</DialogTitle>
          <DialogDescription>
            {t("resume.diagnosis.dialogDescription")} <span className="font-medium text-foreground">{resume?.name}</span>
          </DialogDescription>
        </DialogHeader>
        <div className="flex flex-col gap-4 md:flex-row">
          <section className="flex flex-col gap-3 md:w-80 md:shrink-0">
            <h3 className="font-semibold">{t("resume.diagnosis.setupTitle")}</h3>
            <p className="text-sm text-muted-foreground">{t("resume.diagnosis.setupDescription")}</p>
            <div className="rounded-md border p-3">
              <p className="text-xs text-muted-foreground">{t("resume.diagnosis.resumeLabel")}</p>
              <p className="font-medium">{resume?.name}</p>
            </div>
            <Label htmlFor="diagnosis-job-desc">{t("resume.diagnosis.jobDescriptionLabel")}</Label>
            <Textarea
              id="diagnosis-job-desc"
              rows={10}
              value={jobDescription}
              disabled={run.isLoading}
              placeholder={t("resume.diagnosis.jobDescriptionPlaceholder")}
              onChange={(e) => setJobDescription(e.target.value)}
            />
            <p className="text-xs text-muted-foreground">{t("resume.diagnosis.jobDescriptionHelper")}</p>
          </section>
          <DiagnosisOutput run={run} started={started} />
        </div>
        <DialogFooter>
          <Button variant="outline" disabled={run.isLoading} onClick={close}>
            {t("resume.diagnosis.close")}
          </Button>
          <Button disabled={run.isLoading} onClick={() => setConfirming(true)}>
            {run.isLoading && <Loader2 className="animate-spin" />}
            {run.isLoading ? t("resume.diagnosis.diagnosing") : t("resume.diagnosis.startDiagnosis")}
          </Button>
        </DialogFooter>
        <AlertDialog open={confirming} onOpenChange={setConfirming}>
          <AlertDialogContent>
            <AlertDialogHeader>
              <AlertDialogTitle>{t("resume.diagnosis.confirmDialog.title")}</AlertDialogTitle>
              <AlertDialogDescription>{t("resume.diagnosis.confirmDialog.confirmMessage")}</AlertDialogDescription>
            </AlertDialogHeader>
            <AlertDialogFooter>
              <AlertDialogCancel>{t("resume.diagnosis.confirmDialog.cancel")}</AlertDialogCancel>
              <AlertDialogAction onClick={() => void start()}>{t("resume.diagnosis.confirmDialog.confirm")}</AlertDialogAction>
            </AlertDialogFooter>
          </AlertDialogContent>
        </AlertDialog>
      </DialogContent>
    </Dialog>
  );
}
