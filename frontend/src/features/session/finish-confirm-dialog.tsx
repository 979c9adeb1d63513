/**
 * The confirmation the narrow layout asks before a session ends. Both
 * buttons show "finishing" while the end sequence runs; a failure stays in
 * the dialog. The page closes it once the record is finished.
 */
import { useState } from "react";
import { useTranslation } from "react-i18next";
import {
  AlertDialog,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
  Button,
} from "@/components/ui";
import { displayErrorMessageOr } from "@/services/error-messages";
import { memoWhileClosed } from "@/lib/memo-while-closed";

export interface FinishConfirmDialogProps {
  open: boolean;
  finishing: boolean;
  onOpenChange(open: boolean): void;
  /** Runs the end sequence; a rejection is shown in the dialog. */
  onConfirm(): Promise<void>;
}

export const FinishConfirmDialog = memoWhileClosed(function FinishConfirmDialog({ open, finishing, onOpenChange, onConfirm }: FinishConfirmDialogProps) {
  const { t } = useTranslation();
  const [error, setError] = useState<string | null>(null);
  const confirm = async () => {
    setError(null);
    try {
      await onConfirm();
    } catch (failure) {
      setError(displayErrorMessageOr(failure, t("error.unknown.reason")));
    }
  };
  return (
    <AlertDialog
      open={open}
      onOpenChange={(next) => {
        if (finishing) return;
        if (!next) setError(null);
        onOpenChange(next);
      }}
    >
      <AlertDialogContent data-slot="finish-confirm-dialog">
        <AlertDialogHeader>
          <AlertDialogTitle>{t("interview.finishConfirm.title")}</AlertDialogTitle>
          <AlertDialogDescription>{t("interview.finishConfirm.description")}</AlertDialogDescription>
        </AlertDialogHeader>
        {error ? (
          <p role="alert" className="rounded-md border border-destructive/40 bg-destructive/10 p-2 text-sm text-destructive">
            {error}
          </p>
        ) : null}
        <AlertDialogFooter>
          <Button type="button" variant="outline" disabled={finishing} onClick={() => onOpenChange(false)}>
            {finishing ? t("interview.finishConfirm.finishing") : t("common.cancel")}
          </Button>
          <Button type="button" variant="destructive" disabled={finishing} onClick={() => void confirm()}>
            {finishing ? t("interview.finishConfirm.finishing") : t("interview.finishConfirm.confirm")}
          </Button>
        </AlertDialogFooter>
      </AlertDialogContent>
    </AlertDialog>
  );
});
