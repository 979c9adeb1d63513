import { MenuIcon } from "lucide-react";
import { Fragment } from "react";
import { useTranslation } from "react-i18next";
import { Link, useLocation } from "react-router";
import { Breadcrumb, BreadcrumbItem, BreadcrumbLink, BreadcrumbList, BreadcrumbPage, BreadcrumbSeparator, Button, mergeClassNames } from "@/components/ui";
import { dragRegionProps, WindowsTitlebarSlot } from "@/features/window/windows-titlebar";
import { isDesktopRuntime, isWindowsDesktop } from "@/native";
import { breadcrumbTrail } from "./breadcrumbs";
import { isWrittenTestSession } from "@/router/mobile-shell-rules";
import { pageTitleText } from "./page-titles";
import { clickThroughChip, contentProtectionChip, type ChipTone, type ContentProtectionStatus } from "@/features/window/window-status";

export interface TopBarProps {
  className?: string;
  onMenuClick?: () => void;
  clickThrough?: boolean;
  screenShareProtectionStatus?: ContentProtectionStatus | null;
}

const TONE_CLASSES: Record<ChipTone, string> = {
  green: "border-emerald-500/30 bg-emerald-500/10 text-emerald-700 dark:text-emerald-300",
  amber: "border-amber-500/30 bg-amber-500/10 text-amber-700 dark:text-amber-300",
  grey: "border-border bg-muted text-muted-foreground",
};

function StatusChip({ text, tone, slot }: { text: string; tone: ChipTone; slot: string }) {
  return (
    <span data-slot={slot} data-tone={tone} className={mergeClassNames("inline-flex h-6 items-center rounded-full border px-2.5 text-xs font-medium whitespace-nowrap", TONE_CLASSES[tone])}>
      {text}
    </span>
  );
}

/**
 * Breadcrumbs, and inside the desktop host the window status chips. On a
 * Windows desktop the bar is the window's drag area (the bar itself and the
 * empty space after the breadcrumbs) and ends with the caption buttons' slot.
 */
export function TopBar({ className, onMenuClick, clickThrough = false, screenShareProtectionStatus = null }: TopBarProps) {
  const { t } = useTranslation();
  const location = useLocation();
  const desktop = isDesktopRuntime();
  const windows = isWindowsDesktop();
  const crumbs = breadcrumbTrail(location.pathname, isWrittenTestSession(location.pathname, location.search));
  const protection = contentProtectionChip(screenShareProtectionStatus);
  const clicks = clickThroughChip(clickThrough);

  return (
    <header
      data-slot="top-bar"
      {...(windows ? dragRegionProps : {})}
      className={mergeClassNames(
        "sticky top-[var(--app-titlebar-height)] z-30 flex h-12 items-center gap-3 border-b bg-background/90 px-4 backdrop-blur",
        windows && "windows-app-nav windows-titlebar-drag-region",
        className,
      )}
    >
      <Button type="button" variant="ghost" size="icon" className="md:hidden" aria-label={t("aria.openMenu")} onClick={onMenuClick} data-desktop-no-drag>
        <MenuIcon aria-hidden="true" />
      </Button>
      <Breadcrumb className="min-w-0" data-desktop-no-drag>
        <BreadcrumbList>
          {crumbs.map((crumb, index) => (
            <Fragment key={index}>
              {index > 0 && <BreadcrumbSeparator />}
              <BreadcrumbItem>
                {crumb.to === null ? (
                  <BreadcrumbPage>{pageTitleText(crumb.title, t)}</BreadcrumbPage>
                ) : (
                  <BreadcrumbLink asChild>
                    <Link to={crumb.to}>{pageTitleText(crumb.title, t)}</Link>
                  </BreadcrumbLink>
                )}
              </BreadcrumbItem>
            </Fragment>
          ))}
        </BreadcrumbList>
      </Breadcrumb>
      <div data-slot="top-bar-spacer" {...(windows ? dragRegionProps : {})} className={mergeClassNames("min-w-4 flex-1 self-stretch", windows && "windows-titlebar-drag-region")} />
      {desktop && (
        <div data-slot="window-status" className="windows-titlebar-status flex items-center gap-2" data-desktop-no-drag>
          <StatusChip slot="content-protection-chip" text={t(protection.key)} tone={protection.tone} />
          <StatusChip slot="click-through-chip" text={t(clicks.key)} tone={clicks.tone} />
        </div>
      )}
      <WindowsTitlebarSlot className="-mr-4" />
    </header>
  );
}
