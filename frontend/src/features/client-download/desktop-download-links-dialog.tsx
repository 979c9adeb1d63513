/**
 * The browser's way to the desktop client: copy the download address, and
 * when the clipboard refuses, show it in a small dialog to copy by hand.
 */
import { Copy } from "lucide-react";
import { useCallback, useState } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { Button, Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "@/components/ui";
import { copyDesktopDownloadLinks, copyText, type DesktopDownloadLinks } from "./desktop-download-links";

export interface DownloadLinkRowProps {
  label: string;
  link?: string;
  onCopy: (label: string, link: string | undefined) => void;
}

export function DownloadLinkRow({ label, link, onCopy }: DownloadLinkRowProps) {
  const { t } = useTranslation();
  return (
    <div className="flex items-center gap-2 rounded-md border p-2" data-slot="download-link-row">
      <div className="min-w-0 flex-1">
        <p className="text-sm font-medium">{label}</p>
        <p className="truncate text-xs text-muted-foreground" title={link}>
          {link || t("desktopDownload.unavailable")}
        </p>
      </div>
      <Button type="button" size="sm" variant="outline" disabled={!link} onClick={() => onCopy(label, link)}>
        <Copy />
        {t("desktopDownload.copy")}
      </Button>
    </div>
  );
}

export interface DesktopDownloadLinksDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  links: DesktopDownloadLinks;
}

export function DesktopDownloadLinksDialog({ open, onOpenChange, links }: DesktopDownloadLinksDialogProps) {
  const { t } = useTranslation();
  const copyOne = async (label: string, link: string | undefined) => {
    if (!link) {
      toast.error(t("desktopDownload.unavailable"));
      return;
    }
    if (await copyText(link)) toast.success(t("desktopDownload.copySingleSuccess", { platform: label }));
  };
  const onCopy = (label: string, link: string | undefined) => void copyOne(label, link);
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-md" data-slot="desktop-download-links-dialog">
        <DialogHeader>
          <DialogTitle>{t("desktopDownload.manualTitle")}</DialogTitle>
          <DialogDescription>{t("desktopDownload.manualDescription")}</DialogDescription>
        </DialogHeader>
        <div className="space-y-2">
          {links.unified ? (
            <DownloadLinkRow label={t("desktopDownload.website")} link={links.unified} onCopy={onCopy} />
          ) : (
            <>
              <DownloadLinkRow label={t("desktopDownload.windows")} link={links.windows} onCopy={onCopy} />
              <DownloadLinkRow label={t("desktopDownload.mac")} link={links.mac} onCopy={onCopy} />
            </>
          )}
        </div>
      </DialogContent>
    </Dialog>
  );
}

/**
 * `copy()` puts the desktop client's address on the clipboard with a
 * notification; when the browser refuses, `dialog` (render it) shows the
 * address instead.
 */
export function useDesktopDownloadCopy() {
  const { t } = useTranslation();
  const [links, setLinks] = useState<DesktopDownloadLinks | null>(null);
  const copy = useCallback(async () => {
    try {
      const result = await copyDesktopDownloadLinks({
        labels: { windows: t("desktopDownload.windowsLabel"), mac: t("desktopDownload.macLabel"), unavailable: t("desktopDownload.unavailable") },
      });
      if (result.copied) {
        toast.success(t("desktopDownload.copySuccess"));
        return;
      }
      toast.warning(t("desktopDownload.copyFailed"));
      setLinks(result.links);
    } catch {
      toast.error(t("desktopDownload.fetchFailed"));
    }
  }, [t]);
  const dialog = <DesktopDownloadLinksDialog open={links !== null} onOpenChange={(open) => !open && setLinks(null)} links={links ?? {}} />;
  return { copy, dialog };
}
