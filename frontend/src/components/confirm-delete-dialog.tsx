import { useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
} from "@/components/ui";

export interface ConfirmDeleteDialogProps {
  open: boolean;
  /** The dialog closes without deleting (Cancel, Escape). */
  onCancel(): void;
  title: ReactNode;
  description?: ReactNode;
  /** Default "Delete" (common.delete); "Cancel" is common.cancel unless given. */
  confirmLabel?: ReactNode;
  cancelLabel?: ReactNode;
  /** While the deletion runs the confirm button is disabled. */
  pending?: boolean;
  /** Deletes; the dialog stays open until the caller closes it, so a failed deletion can be tried again. */
  onConfirm(): void | Promise<void>;
}

/** The confirmation before something is deleted, as every list page asks it. */
export function ConfirmDeleteDialog({ open, onCancel, title, description, confirmLabel, cancelLabel, pending = false, onConfirm }: ConfirmDeleteDialogProps) {
  const { t } = useTranslation();
  // Set in the click itself, so the button is disabled before a second click can land; the caller's
  // `pending` (a mutation's) reaches the dialog only a moment later.
  const [confirming, setConfirming] = useState(false);
  const confirm = async () => {
    setConfirming(true);
    try {
      await onConfirm();
    } finally {
      setConfirming(false);
    }
  };
  return (
    <AlertDialog open={open} onOpenChange={(next) => !next && onCancel()}>
      <AlertDialogContent>
        <AlertDialogHeader>
          <AlertDialogTitle>{title}</AlertDialogTitle>
          {description !== undefined && <AlertDialogDescription>{description}</AlertDialogDescription>}
        </AlertDialogHeader>
        <AlertDialogFooter>
          <AlertDialogCancel>{cancelLabel ?? t("common.cancel")}</AlertDialogCancel>
          <AlertDialogAction
            disabled={pending || confirming}
            onClick={(e) => {
              e.preventDefault();
              void confirm();
            }}
          >
            {confirmLabel ?? t("common.delete")}
          </AlertDialogAction>
        </AlertDialogFooter>
      </AlertDialogContent>
    </AlertDialog>
  );
}
