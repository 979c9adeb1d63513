/**
 * The header's job-description button of an interview: shown when the record
 * has a job description, it opens the text in a dialog.
 */
import { FileText } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { Button, Dialog, DialogContent, DialogHeader, DialogTitle } from "@/components/ui";

export function JobDescriptionButton({ jobDescription }: { jobDescription: string | undefined }) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const text = jobDescription?.trim() ?? "";
  if (text === "") return null;
  return (
    <>
      <Button type="button" variant="link" size="sm" data-slot="job-description-button" className="h-auto p-0 text-xs" onClick={() => setOpen(true)}>
        <FileText className="size-3.5" aria-hidden />
        {t("interview.jobDescFilled")}
      </Button>
      <Dialog open={open} onOpenChange={setOpen}>
        <DialogContent aria-describedby={undefined}>
          <DialogHeader>
            <DialogTitle>{t("interview.jobDescDialogTitle")}</DialogTitle>
          </DialogHeader>
          <div data-slot="job-description" className="max-h-[60vh] overflow-y-auto whitespace-pre-wrap text-sm">
            {text}
          </div>
        </DialogContent>
      </Dialog>
    </>
  );
}
