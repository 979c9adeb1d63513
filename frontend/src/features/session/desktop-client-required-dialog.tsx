/** Shown when a written test is started in a browser: written tests need the desktop client. */
import { Camera, Images, Keyboard } from "lucide-react";
import { useTranslation } from "react-i18next";
import { useNavigate as useRouterNavigate } from "react-router";
import { Button, Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui";
import { memoWhileClosed } from "@/lib/memo-while-closed";

export interface DesktopClientRequiredDialogProps {
  open: boolean;
  onClose(): void;
}

export const DesktopClientRequiredDialog = memoWhileClosed(function DesktopClientRequiredDialog({ open, onClose }: DesktopClientRequiredDialogProps) {
  const { t } = useTranslation();
  const navigate = useRouterNavigate();
  const features = [
    { icon: Camera, text: t("interview.detail.features.screenshot") },
    { icon: Images, text: t("interview.detail.features.multiImage") },
    { icon: Keyboard, text: t("interview.detail.features.shortcuts") },
  ];
  return (
    <Dialog open={open} onOpenChange={(next) => !next && onClose()}>
      <DialogContent data-slot="desktop-client-required-dialog">
        <DialogHeader>
          <DialogTitle>{t("interview.detail.needDesktopClient")}</DialogTitle>
          <DialogDescription>{t("interview.detail.desktopClientMessage")}</DialogDescription>
        </DialogHeader>
        <p className="text-sm text-muted-foreground">{t("interview.detail.desktopClientDescription")}</p>
        <ul className="space-y-2 text-sm">
          {features.map(({ icon: Icon, text }) => (
            <li key={text} className="flex items-center gap-2">
              <Icon className="size-4 text-primary" aria-hidden />
              <span>{text}</span>
            </li>
          ))}
        </ul>
        <DialogFooter>
          <Button type="button" variant="outline" onClick={onClose}>
            {t("interview.detail.laterButton")}
          </Button>
          <Button
            type="button"
            onClick={() => {
              onClose();
              void navigate("/client-download");
            }}
          >
            {t("interview.detail.downloadClient")}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
});
