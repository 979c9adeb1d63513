/** The support dialog: the support e-mail address and the support chat's QR code. */
import { Mail } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { Button, Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle, DialogTrigger } from "@/components/ui";
import { SUPPORT_EMAIL } from "@/config/app-config";

export interface ContactSupportDialogProps {
  open?: boolean;
  onOpenChange?: (open: boolean) => void;
}

/** Without `onOpenChange` it brings its own trigger, a button shown on medium and wider screens. */
export function ContactSupportDialog({ open, onOpenChange }: ContactSupportDialogProps) {
  const { t } = useTranslation();
  const [ownOpen, setOwnOpen] = useState(false);
  const controlled = onOpenChange !== undefined;
  return (
    <Dialog open={controlled ? (open ?? false) : ownOpen} onOpenChange={controlled ? onOpenChange : setOwnOpen}>
      {!controlled && (
        <DialogTrigger asChild>
          <Button variant="outline" className="hidden md:inline-flex">
            {t("home.contactSupport.button")}
          </Button>
        </DialogTrigger>
      )}
      <DialogContent className="max-w-sm" data-slot="contact-support-dialog">
        <DialogHeader>
          <DialogTitle>{t("home.contactSupport.title")}</DialogTitle>
          <DialogDescription>{t("home.contactSupport.description")}</DialogDescription>
        </DialogHeader>
        <Button asChild className="w-full">
          <a href={`mailto:${SUPPORT_EMAIL}`}>
            <Mail />
            {`${t("home.contactSupport.email")} · ${SUPPORT_EMAIL}`}
          </a>
        </Button>
        <p className="text-sm text-muted-foreground">{t("home.contactSupport.wecom")}</p>
        <div className="mx-auto w-fit rounded-lg bg-white p-2">
          <img src="/customer-service-qr.jpg" width={330} height={316} className="h-auto max-w-[200px]" alt={t("home.contactSupport.qrAlt")} />
        </div>
      </DialogContent>
    </Dialog>
  );
}
