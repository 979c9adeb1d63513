/** The viewer link of one running record, as a QR code and as text, for following it on another device. */
import { ExternalLink, Smartphone } from "lucide-react";
import { QRCodeSVG } from "qrcode.react";
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { copyText } from "@/components/markdown/copy-text";
import { Button, Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "@/components/ui";
import { createSyncViewerLink } from "@/services/sync/sync-link";

export interface RecordSyncLinkDialogProps {
  open: boolean;
  recordId: number | null;
  onOpenChange: (open: boolean) => void;
}

export function RecordSyncLinkDialog({ open, recordId, onOpenChange }: RecordSyncLinkDialogProps) {
  const { t } = useTranslation();
  const [link, setLink] = useState<string | null>(null);

  useEffect(() => {
    setLink(null);
    if (!open || recordId === null) return;
    // A link that arrives after the dialog closed or moved to another record is dropped.
    let current = true;
    createSyncViewerLink(recordId)
      .then((url) => current && setLink(url))
      .catch(() => {
        if (!current) return;
        toast.error(t("recordList.sync.failed"));
        onOpenChange(false);
      });
    return () => {
      current = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open, recordId]);

  const copy = async () => {
    if (!link) return;
    if (await copyText(link)) toast.success(t("recordList.sync.copied"));
    else toast.error(t("recordList.sync.copyFailed"));
  };

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-sm" data-slot="record-sync-link-dialog">
        <DialogHeader>
          <DialogTitle>{t("recordList.sync.title")}</DialogTitle>
          <DialogDescription>{t("recordList.sync.description")}</DialogDescription>
        </DialogHeader>
        <div className="mx-auto flex size-[220px] items-center justify-center rounded-lg border bg-white">
          {link ? <QRCodeSVG value={link} size={180} bgColor="#ffffff" data-slot="record-sync-qr" /> : <Smartphone className="size-8 animate-pulse text-muted-foreground" />}
        </div>
        <div className="flex items-center gap-2">
          <span className="min-w-0 flex-1 truncate rounded bg-muted px-2 py-1 text-xs" title={link ?? undefined} data-slot="record-sync-url">
            {link ?? t("recordList.sync.loading")}
          </span>
          <Button size="sm" variant="outline" disabled={!link} onClick={() => void copy()}>
            {t("recordList.sync.copy")}
          </Button>
        </div>
        <Button disabled={!link} onClick={() => link && window.open(link, "_blank", "noopener,noreferrer")}>
          <ExternalLink />
          {t("recordList.sync.open")}
        </Button>
      </DialogContent>
    </Dialog>
  );
}
