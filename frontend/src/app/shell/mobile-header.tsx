import { ChevronLeftIcon } from "lucide-react";
import { useTranslation } from "react-i18next";
import { useLocation, useNavigate } from "react-router";
import { Button } from "@/components/ui";
import { isWrittenTestSession, mobileBackTargetFor, MOBILE_HEADER_ACTION_SLOT_ID } from "@/router/mobile-shell-rules";
import { pageTitleFor, pageTitleText } from "./page-titles";

/** Narrow browsers only: back button, page title and the pages' header action slot; a spacer of its height follows. */
export function MobileHeader() {
  const { t } = useTranslation();
  const location = useLocation();
  const navigate = useNavigate();
  const target = mobileBackTargetFor(location.pathname, location.search);
  const title = pageTitleText(pageTitleFor(location.pathname, isWrittenTestSession(location.pathname, location.search)), t);
  return (
    <div className="md:hidden" data-slot="mobile-header-area">
      <header
        data-slot="mobile-header"
        className="fixed inset-x-0 top-[var(--app-titlebar-height)] z-40 flex h-[calc(3.5rem+env(safe-area-inset-top))] items-center gap-2 border-b bg-background/95 px-2 pt-[env(safe-area-inset-top)] backdrop-blur"
      >
        <Button
          type="button"
          variant="ghost"
          size="icon"
          aria-label={t("common.back")}
          onClick={() => {
            if (target) void navigate(target);
          }}
        >
          <ChevronLeftIcon aria-hidden="true" />
        </Button>
        <h1 className="min-w-0 flex-1 truncate text-base font-semibold">{title}</h1>
        <div id={MOBILE_HEADER_ACTION_SLOT_ID} className="flex shrink-0 items-center gap-1" />
      </header>
      <div aria-hidden="true" className="h-[calc(3.5rem+env(safe-area-inset-top))]" />
    </div>
  );
}
