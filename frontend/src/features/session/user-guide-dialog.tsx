/**
 * The ready screen's user guide: how a session goes from its start to its
 * end, as a short list of steps (a written test has no listening steps).
 */
import { BookOpen } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { Button, Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "@/components/ui";
import { uiKey, type UiTextKey } from "@/i18n";

const interviewSteps: UiTextKey[] = [
  uiKey("interview.userGuideDialog.steps.source"),
  uiKey("interview.userGuideDialog.steps.check"),
  uiKey("interview.userGuideDialog.steps.start"),
  uiKey("interview.userGuideDialog.steps.ask"),
  uiKey("interview.userGuideDialog.steps.screenshots"),
  uiKey("interview.userGuideDialog.steps.phone"),
  uiKey("interview.userGuideDialog.steps.end"),
];
const writtenTestSteps: UiTextKey[] = [
  uiKey("interview.userGuideDialog.steps.screenshots"),
  uiKey("interview.userGuideDialog.steps.phone"),
  uiKey("interview.userGuideDialog.steps.end"),
];

export function UserGuideButton({ isWrittenTest }: { isWrittenTest: boolean }) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  return (
    <>
      <Button type="button" variant="ghost" onClick={() => setOpen(true)}>
        <BookOpen className="size-4" aria-hidden />
        {t("interview.detail.userGuide")}
      </Button>
      <Dialog open={open} onOpenChange={setOpen}>
        <DialogContent data-slot="user-guide-dialog" className="sm:max-w-lg">
          <DialogHeader>
            <DialogTitle>{t("interview.detail.userGuide")}</DialogTitle>
            <DialogDescription>{t("interview.userGuideDialog.description")}</DialogDescription>
          </DialogHeader>
          <ol className="list-decimal space-y-2 pl-5 text-sm">
            {(isWrittenTest ? writtenTestSteps : interviewSteps).map((key) => (
              <li key={key}>{t(key)}</li>
            ))}
          </ol>
        </DialogContent>
      </Dialog>
    </>
  );
}
