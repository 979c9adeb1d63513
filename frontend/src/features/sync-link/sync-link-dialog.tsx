/**
 * The desktop's phone-sync dialog: a fresh short token on every opening (never
 * cached), the viewer link as a QR code and as text with a copy button, and
 * the link's 24-hour validity.
 */
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { QRCodeSVG } from "qrcode.react";
import { toast } from "sonner";
import { Loader2 } from "lucide-react";
import { copyText } from "@/components/markdown/copy-text";
import { Button, Dialog, DialogContent, DialogDescription, DialogTitle } from "@/components/ui";
import { createSyncViewerLink } from "@/services/sync/sync-link";
import { memoWhileClosed } from "@/lib/memo-while-closed";

export interface SyncLinkDialogProps {
  open: boolean;
  onClose(): void;
  recordId: string | number;
  /** Builds the link (tests pass their own); a fresh short token by default. */
  createLink?: (recordId: string | number) => Promise<string>;
}

export const SyncLinkDialog = memoWhileClosed(function SyncLinkDialog({ open, onClose, recordId, createLink = createSyncViewerLink }: SyncLinkDialogProps) {
  const { t } = useTranslation();
  const [link, setLink] = useState<string | null>(null);
  const [loading, setLoading] = useState(false);

  useEffect(() => {
    if (!open) {
      setLink(null);
      return;
    }
    let current = true;
    setLoading(true);
    createLink(recordId)
      .then((url) => {
        if (current) setLink(url);
      })
      .catch(() => {
        if (!current) return;
        toast.error(t("interview.sync.generateSyncLinkFailed"));
        onClose();
      })
      .finally(() => {
        if (current) setLoading(false);
      });
    return () => {
      current = false;
    };
    // The link is made once per opening.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open, recordId]);

  const copy = async () => {
    if (!link) return;
    if (await copyText(link)) toast.success(t("interview.sync.copiedToClipboard"));
    else toast.error(t("interview.sync.copyFailed"));
  };

  return (
    <Dialog open={open} onOpenChange={(next) => (next ? undefined : onClose())}>
      <DialogContent className="max-w-sm" data-slot="sync-link-dialog">
        <DialogTitle>{t("interview.sync.crossPlatformContentSync")}</DialogTitle>
        <DialogDescription>{t("interview.sync.scanQrCodeDescription")}</DialogDescription>
        {loading ? (
          <div className="mx-auto flex size-[200px] items-center justify-center" aria-label={t("interview.sync.generating")}>
            <Loader2 className="size-6 animate-spin" />
          </div>
        ) : link ? (
          <div className="space-y-3">
            <div className="mx-auto w-fit rounded bg-white p-2" data-slot="sync-link-qr">
              <QRCodeSVG value={link} size={200} bgColor="#ffffff" />
            </div>
            <div className="flex items-center gap-2">
              <span className="min-w-0 flex-1 truncate rounded bg-muted px-2 py-1 text-xs" title={link} data-slot="sync-link-url">
                {link}
              </span>
              <Button size="sm" variant="outline" onClick={() => void copy()}>
                {t("interview.sync.copyLink")}
              </Button>
            </div>
            <p className="text-xs text-muted-foreground">{t("interview.sync.linkValidity")}</p>
            <div className="rounded-md bg-muted p-2 text-xs">
              <p className="font-medium">{t("interview.sync.applicableScenarios")}</p>
              <p>{t("interview.sync.screenShareScenario")}</p>
            </div>
          </div>
        ) : (
          <div className="space-y-2 text-center">
            <p className="text-sm">{t("interview.sync.generateQrCodeFailed")}</p>
            <Button variant="outline" onClick={onClose}>
              {t("interview.sync.close")}
            </Button>
          </div>
        )}
      </DialogContent>
    </Dialog>
  );
});
