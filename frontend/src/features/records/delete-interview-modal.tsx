/**
 * Deleting a record: `useDeleteInterviewModal().open` keeps the record to
 * delete and opens the modal route "/delete-interview", whose page renders
 * `DeleteInterviewModal`.
 */
import { Loader2, Trash2 } from "lucide-react";
import { useCallback, useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import {
  AlertDialog,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
  Button,
  useModals,
} from "@/components/ui";
import { useDeleteCopilotRecord } from "@/services/api-endpoint-hooks";
import { displayErrorMessage } from "@/services/error-messages";

export type DeleteRecordType = "interview" | "writtenTest";

export interface DeleteInterviewInput {
  interviewId: number;
  recordType?: DeleteRecordType;
}

/** The record the open dialog is about; gone after a reload, which closes the dialog. */
let pendingInput: DeleteInterviewInput | null = null;

export function useDeleteInterviewModal() {
  const modals = useModals();
  const open = useCallback(
    (input: DeleteInterviewInput) => {
      pendingInput = input;
      modals.open("/delete-interview");
    },
    [modals],
  );
  const close = useCallback(() => {
    pendingInput = null;
    modals.close();
  }, [modals]);
  return { open, close };
}

export function DeleteInterviewModal() {
  const { t } = useTranslation();
  const modals = useModals();
  const [input] = useState(() => pendingInput);
  const remove = useDeleteCopilotRecord();
  const [confirming, setConfirming] = useState(false);
  const close = () => {
    pendingInput = null;
    modals.close();
  };

  useEffect(() => {
    if (!input) modals.close({ replace: true });
    // Only the opening matters.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  if (!input) return null;

  const writtenTest = input.recordType === "writtenTest";
  const busy = remove.isPending || confirming;
  const confirm = async () => {
    // Set in the click itself: the mutation's pending state reaches the
    // dialog only a moment later, and a second click meanwhile would send a
    // second deletion, whose refusal would show as a failure.
    setConfirming(true);
    try {
      await remove.mutateAsync(input.interviewId);
      toast.success(t("recordList.delete.success"));
      close();
    } catch (error) {
      toast.error(displayErrorMessage(error) ?? t("recordList.delete.failed"));
    } finally {
      setConfirming(false);
    }
  };

  return (
    <AlertDialog open onOpenChange={(next) => !next && !busy && close()}>
      <AlertDialogContent data-slot="delete-record-dialog">
        <AlertDialogHeader>
          <div className="mb-2 flex size-10 items-center justify-center rounded-full bg-destructive/10 text-destructive">
            <Trash2 className="size-5" />
          </div>
          <AlertDialogTitle>{writtenTest ? t("recordList.delete.writtenTestTitle") : t("recordList.delete.interviewTitle")}</AlertDialogTitle>
          <AlertDialogDescription>{writtenTest ? t("recordList.delete.writtenTestDescription") : t("recordList.delete.interviewDescription")}</AlertDialogDescription>
        </AlertDialogHeader>
        <AlertDialogFooter>
          <AlertDialogCancel disabled={busy}>{t("common.cancel")}</AlertDialogCancel>
          <Button variant="destructive" disabled={busy} onClick={() => void confirm()}>
            {busy ? (
              <>
                <Loader2 className="animate-spin" />
                {t("recordList.delete.deleting")}
              </>
            ) : (
              t("common.confirmDelete")
            )}
          </Button>
        </AlertDialogFooter>
      </AlertDialogContent>
    </AlertDialog>
  );
}
