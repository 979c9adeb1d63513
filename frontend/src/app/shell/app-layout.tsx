/**
 * The layout of every route: sidebar (and the mobile drawer), top bar,
 * mobile header and bottom tabs around the routed page, the modal routes on
 * top, all inside the error boundary. The sync viewer pages get the page
 * alone.
 */
import { Suspense, useCallback, useEffect, useLayoutEffect, useRef, useState, type CSSProperties } from "react";
import { Outlet, useLocation, useMatches } from "react-router";
import type { AppRouteHandle } from "@/app/page-files";
import { mergeClassNames, useMediaQuery } from "@/components/ui";
import { toast } from "sonner";
import { useTranslation } from "react-i18next";
import { useGlobalShortcuts } from "@/features/shortcuts/use-global-shortcuts";
import { contentProtectionProblem, useWindowContentProtection } from "@/features/window/window-content-protection";
import { INSTANT_ENTRANCE_TOAST_CLASS } from "@/components/app-toaster";
import { isDesktopRuntime } from "@/native";
import { AppErrorBoundary } from "./app-error-boundary";
import { MobileBottomTabs } from "./mobile-bottom-tabs";
import { MobileHeader } from "./mobile-header";
import { isBottomTabPath, isSessionPath, MOBILE_MEDIA_QUERY, shouldShowBottomTabs } from "@/router/mobile-shell-rules";
import { ModalOutlet } from "./modal-outlet";
import { PageLoading } from "./page-loading";
import { GuestSidebar, Sidebar } from "./sidebar";
import { TopBar } from "./top-bar";

export const SIDEBAR_WIDTH_PX = 256;
export const SIDEBAR_COLLAPSED_WIDTH_PX = 64;

/** The route of the page being shown ("/interview/:slug"), or "" while none is. */
function useCurrentRoute(): string {
  const handle = useMatches().at(-1)?.handle as AppRouteHandle | undefined;
  return handle?.route ?? "";
}

function scrollAllToTop(content: HTMLElement | null): void {
  window.scrollTo(0, 0);
  document.scrollingElement?.scrollTo(0, 0);
  content?.scrollTo(0, 0);
}

export function AppLayout() {
  const location = useLocation();
  const route = useCurrentRoute();
  const path = location.pathname;
  if (path.startsWith("/sync/")) {
    return (
      <AppErrorBoundary>
        <div data-slot="app-content" data-route={route} className="min-h-[var(--app-viewport-height)]">
          <Suspense fallback={<PageLoading />}>
            <Outlet />
          </Suspense>
        </div>
      </AppErrorBoundary>
    );
  }
  return <ShellLayout />;
}

function ShellLayout() {
  const location = useLocation();
  const route = useCurrentRoute();
  const path = location.pathname;
  const desktop = isDesktopRuntime();
  const narrow = useMediaQuery(MOBILE_MEDIA_QUERY);
  const [collapsed, setCollapsed] = useState(false);
  const [drawerOpen, setDrawerOpen] = useState(false);
  const contentRef = useRef<HTMLDivElement>(null);
  const closeDrawer = useCallback(() => setDrawerOpen(false), []);
  const protection = useWindowContentProtection(desktop);
  useContentProtectionWarning(protection.status, protection.error);
  const shortcuts = useGlobalShortcuts(desktop);

  // Escape closes the drawer.
  useEffect(() => {
    if (!drawerOpen) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") setDrawerOpen(false);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [drawerOpen]);

  // On a phone-sized browser every change of path or query starts at the top.
  useLayoutEffect(() => {
    if (desktop || !narrow) return;
    scrollAllToTop(contentRef.current);
    const frame = requestAnimationFrame(() => scrollAllToTop(contentRef.current));
    return () => cancelAnimationFrame(frame);
  }, [desktop, narrow, location.pathname, location.search]);

  const showMobileHeader = !desktop && !isBottomTabPath(path) && !isSessionPath(path) && path !== "/" && path !== "/home";
  const offset = `${collapsed ? SIDEBAR_COLLAPSED_WIDTH_PX : SIDEBAR_WIDTH_PX}px`;

  return (
    <AppErrorBoundary>
      <div data-slot="app-layout" className="min-h-[var(--app-viewport-height)] bg-background text-foreground">
        <Suspense fallback={<GuestSidebar collapsed={collapsed} className="fixed top-[var(--app-titlebar-height)] bottom-0 left-0 z-40 hidden h-auto md:flex" />}>
          <Sidebar
            collapsed={collapsed}
            onCollapsedChange={setCollapsed}
            className="fixed top-[var(--app-titlebar-height)] bottom-0 left-0 z-40 hidden h-auto md:flex"
            shortcutStatuses={shortcuts.statuses}
            screenShareProtectionStatus={protection.status}
            screenShareProtectionPending={protection.isPending}
            onScreenShareHiddenChange={(wanted) => void protection.setEnabled(wanted)}
          />
          {drawerOpen && (
            <div data-slot="mobile-drawer" className="fixed inset-x-0 top-[var(--app-titlebar-height)] bottom-0 z-50 md:hidden" onClick={closeDrawer}>
              <div aria-hidden="true" data-slot="mobile-drawer-backdrop" className="absolute inset-0 bg-slate-900/45 backdrop-blur-[2px]" />
              <div className="absolute inset-y-0 left-0" onClick={(event) => event.stopPropagation()}>
                <Sidebar drawer onNavigate={closeDrawer} className="w-[280px] shadow-xl" shortcutStatuses={shortcuts.statuses} />
              </div>
            </div>
          )}
        </Suspense>

        <div
          data-slot="app-main"
          style={{ "--app-sidebar-offset": offset } as CSSProperties}
          className="flex min-h-[var(--app-viewport-height)] flex-col transition-[margin] duration-200 md:ml-[var(--app-sidebar-offset)]"
        >
          <TopBar
            className={mergeClassNames(!desktop && "hidden md:flex")}
            onMenuClick={() => setDrawerOpen(true)}
            clickThrough={shortcuts.clickThrough}
            screenShareProtectionStatus={protection.status}
          />
          <div ref={contentRef} data-slot="app-content" data-route={route} className="flex min-h-0 flex-1 flex-col">
            {showMobileHeader && <MobileHeader />}
            <Suspense fallback={<PageLoading />}>
              <Outlet />
            </Suspense>
          </div>
        </div>

        <MobileBottomTabs visible={shouldShowBottomTabs(path, location.search)} />
        <ModalOutlet />
      </div>
    </AppErrorBoundary>
  );
}

/**
 * Warns once whenever the kind of screen-share hiding problem changes. The
 * first status arrives just after the start (on X11 it is "unsupported"), so
 * the warning appears at once rather than sliding in over the finished page.
 */
function useContentProtectionWarning(status: Parameters<typeof contentProtectionProblem>[0], error: string | null): void {
  const { t } = useTranslation();
  const shown = useRef<string | null>(null);
  const kind = contentProtectionProblem(status, error);
  useEffect(() => {
    if (kind === shown.current) return;
    shown.current = kind;
    if (kind === null) return;
    toast.warning(kind === "unsupported" ? t("window.screenShareHiddenUnsupportedDescription") : t("window.screenShareHiddenFailedDescription"), {
      className: INSTANT_ENTRANCE_TOAST_CLASS,
    });
  }, [kind, t]);
}
