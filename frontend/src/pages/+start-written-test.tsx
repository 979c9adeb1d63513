import { useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { useNavigate as useRouterNavigate } from "react-router";
import { toast } from "sonner";
import { Button, Collapsible, CollapsibleContent, CollapsibleTrigger, Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle, Input, Label, Textarea, useModals } from "@/components/ui";
import { JobPositionPicker } from "@/features/positions/job-position-picker";
import { createCopilotRecord } from "@/services/api-endpoint-hooks";
import { sessionHref } from "@/features/session/session-route";
import { displayErrorMessage } from "@/services/error-messages";

export { useStartWrittenTestModal } from "@/features/session/start-modals";

/** The start-written-test dialog. */
export default function StartWrittenTestModal() {
  const { t } = useTranslation();
  const modals = useModals();
  const navigate = useRouterNavigate();
  const [company, setCompany] = useState("");
  const [position, setPosition] = useState("");
  const [stylePrompt, setStylePrompt] = useState("");
  const [creating, setCreating] = useState(false);
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (creating || !company.trim() || !position.trim()) return;
    setCreating(true);
    try {
      const recordId = await createCopilotRecord({ company: company.trim(), position: position.trim(), style_prompt: stylePrompt, interview_type: 2 });
      toast.success(t("writtenTest.startModal.createSuccess"));
      void navigate(sessionHref(recordId, { writtenTest: true }));
    } catch (error) {
      toast.error(displayErrorMessage(error) ?? t("writtenTest.startModal.createFailed"));
    } finally {
      setCreating(false);
    }
  };
  return (
    <Dialog open onOpenChange={(open) => !open && modals.close()}>
      <DialogContent data-slot="start-written-test-modal">
        <DialogHeader>
          <DialogTitle>{t("writtenTest.startModal.title")}</DialogTitle>
          <DialogDescription>{t("writtenTest.startModal.description")}</DialogDescription>
        </DialogHeader>
        <form className="space-y-3" onSubmit={(e) => void submit(e)}>
          <div className="space-y-1">
            <Label htmlFor="wt-company">{t("interview.startModal.companyLabel")}</Label>
            <Input id="wt-company" value={company} placeholder={t("writtenTest.startModal.companyPlaceholder")} onChange={(e) => setCompany(e.target.value)} />
          </div>
          <div className="space-y-1">
            <Label htmlFor="wt-position">{t("interview.startModal.positionLabel")}</Label>
            <JobPositionPicker id="wt-position" value={position} placeholder={t("writtenTest.startModal.positionPlaceholder")} onChange={setPosition} />
            <p className="text-xs text-muted-foreground">{t("writtenTest.startModal.positionDescription")}</p>
          </div>
          <Collapsible>
            <CollapsibleTrigger asChild>
              <Button type="button" variant="link" size="sm">{t("writtenTest.startModal.advancedSettings")}</Button>
            </CollapsibleTrigger>
            <CollapsibleContent>
              <Label htmlFor="wt-style">{t("interview.startModal.stylePromptLabel")}</Label>
              <Textarea id="wt-style" value={stylePrompt} onChange={(e) => setStylePrompt(e.target.value)} />
            </CollapsibleContent>
          </Collapsible>
          <Button type="submit" disabled={creating}>{t("writtenTest.startModal.confirm")}</Button>
        </form>
      </DialogContent>
    </Dialog>
  );
}
