import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { useNavigate as useRouterNavigate } from "react-router";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle, useModals } from "@/components/ui";
import { sessionHref } from "./session-route";
import { StartInterviewForm } from "./start-interview-form";


/** The start-interview dialog: creates an interview record and opens its session page. */
export function StartInterviewModal() {
  const { t } = useTranslation();
  const modals = useModals();
  const navigate = useRouterNavigate();
  const [creating, setCreating] = useState(false);
  const abort = useRef(new AbortController());
  useEffect(() => {
    const controller = abort.current;
    return () => controller.abort();
  }, []);
  const close = () => {
    if (creating) return;
    abort.current.abort();
    modals.close();
  };
  return (
    <Dialog open onOpenChange={(open) => !open && close()}>
      <DialogContent data-slot="start-interview-modal" onEscapeKeyDown={(e) => creating && e.preventDefault()} onInteractOutside={(e) => creating && e.preventDefault()}>
        <DialogHeader>
          <DialogTitle>{t("interview.startModal.title")}</DialogTitle>
          <DialogDescription>{t("interview.startModal.description")}</DialogDescription>
        </DialogHeader>
        <StartInterviewForm
          variant="dialog"
          listsEnabled
          signal={abort.current.signal}
          onCreatingChange={setCreating}
          onCancel={close}
          onNavigate={(path) => {
            abort.current.abort();
            void navigate(path);
          }}
          onCreated={(recordId) => void navigate(sessionHref(recordId))}
        />
      </DialogContent>
    </Dialog>
  );
}
