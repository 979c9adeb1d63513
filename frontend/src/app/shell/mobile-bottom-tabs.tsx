import { BotIcon, HomeIcon, UserRoundIcon, type LucideIcon } from "lucide-react";
import { useTranslation } from "react-i18next";
import { Link, useLocation } from "react-router";
import { uiKey, type UiTextKey } from "@/i18n";
import { mergeClassNames } from "@/components/ui";
import { isFromMe } from "@/router/mobile-shell-rules";

interface BottomTab {
  to: string;
  label: UiTextKey;
  icon: LucideIcon;
  /** Paths (and everything below them) on which the tab is active. */
  paths: readonly string[];
}

export const bottomTabs: readonly BottomTab[] = [
  { to: "/home", label: uiKey("mobileTabs.home"), icon: HomeIcon, paths: ["/home"] },
  {
    to: "/copilot",
    label: uiKey("mobileTabs.copilot"),
    icon: BotIcon,
    paths: ["/copilot", "/interview", "/written-test", "/mock-interview", "/mock-interview-record", "/mock-interview-start"],
  },
  { to: "/me", label: uiKey("mobileTabs.me"), icon: UserRoundIcon, paths: ["/me"] },
];

/** The tab marked active for an address: with `from` "me" only the "/me" tab. */
export function activeBottomTab(path: string, search: string): string | null {
  if (isFromMe(search)) return "/me";
  return bottomTabs.find((tab) => tab.paths.some((p) => path === p || path.startsWith(`${p}/`)))?.to ?? null;
}

/** Narrow browsers only: three equal tabs fixed at the bottom, above the safe area. */
export function MobileBottomTabs({ visible }: { visible: boolean }) {
  const { t } = useTranslation();
  const location = useLocation();
  if (!visible) return null;
  const active = activeBottomTab(location.pathname, location.search);
  return (
    <div className="md:hidden" data-slot="mobile-bottom-tabs-area">
      <div aria-hidden="true" className="h-[calc(4rem+env(safe-area-inset-bottom))]" />
      <nav
        aria-label={t("aria.mobileTabNavigation")}
        data-slot="mobile-bottom-tabs"
        className="fixed inset-x-0 bottom-0 z-40 grid grid-cols-3 border-t bg-background/95 pb-[env(safe-area-inset-bottom)] backdrop-blur"
      >
        {bottomTabs.map((tab) => {
          const Icon = tab.icon;
          const isActive = active === tab.to;
          return (
            <Link
              key={tab.to}
              to={tab.to}
              aria-current={isActive ? "page" : undefined}
              className={mergeClassNames(
                "flex h-16 flex-col items-center justify-center gap-1 text-xs font-medium text-muted-foreground",
                isActive && "text-primary",
              )}
            >
              <Icon aria-hidden="true" className="size-5" />
              {t(tab.label)}
            </Link>
          );
        })}
      </nav>
    </div>
  );
}
