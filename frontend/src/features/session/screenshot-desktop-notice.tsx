/**
 * The browser's notice below the cards of a running session: screenshot
 * questions need the desktop client, with the way to download it. It can be
 * closed for the rest of the page's life.
 */
import { X } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { useNavigate as useRouterNavigate } from "react-router";
import { Button } from "@/components/ui";

export function ScreenshotDesktopNotice() {
  const { t } = useTranslation();
  const navigate = useRouterNavigate();
  const [closed, setClosed] = useState(false);
  if (closed) return null;
  return (
    <aside data-slot="screenshot-desktop-notice" className="flex flex-wrap items-center gap-3 rounded-md border border-border bg-muted/40 px-3 py-2 text-sm">
      <p className="min-w-0 flex-1 text-muted-foreground">{t("interview.screenshotDesktopOnly")}</p>
      <Button type="button" size="sm" variant="outline" onClick={() => void navigate("/client-download")}>
        {t("interview.downloadClient")}
      </Button>
      <Button type="button" size="icon" variant="ghost" aria-label={t("interview.dismissNotice")} onClick={() => setClosed(true)}>
        <X className="size-4" aria-hidden />
      </Button>
    </aside>
  );
}
