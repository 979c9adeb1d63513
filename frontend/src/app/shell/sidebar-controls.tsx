/**
 * The sidebar's footer: a row of icon buttons (sign out when signed in,
 * contact support, settings) and the settings dialog they open. In the
 * desktop host it reads the program's version and the window's always-on-top
 * state when it mounts, and follows the always-on-top and hidden-icons
 * changes that the global shortcuts make.
 */
import { LogOutIcon, MessageCircleQuestionIcon, SettingsIcon } from "lucide-react";
import { lazy, Suspense, useCallback, useEffect, useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { useLocation } from "react-router";
import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
  AlertDialogTrigger,
  Button,
  mergeClassNames,
  Tooltip,
  TooltipContent,
  TooltipTrigger,
} from "@/components/ui";
import { ContactSupportDialog } from "@/components/contact-support-dialog";
import { formatAccelerator, type ShortcutStatuses } from "@/features/shortcuts/shortcut-registry";
import { ShortcutSettings, useShortcutSettingsConfig } from "@/features/shortcuts/shortcut-settings";
import { applySkipTaskbar, readSkipTaskbarEnabled } from "@/features/window/skip-taskbar";
import {
  alwaysOnTopChangedEvent,
  announceAlwaysOnTop,
  getWindowIsAlwaysOnTop,
  setDockIconVisible,
  setWindowAlwaysOnTop,
  skipTaskbarChangedEvent,
} from "@/features/window/window-controls";
import type { ContentProtectionStatus } from "@/features/window/window-status";
import { getAppVersion, isDesktopRuntime, isMacDesktop } from "@/native";

// The settings dialog loads when it is first opened, not with the first page.
const SettingsDialog = lazy(() => import("@/features/window/settings-dialog").then((module) => ({ default: module.SettingsDialog })));

export interface SidebarControlsProps {
  collapsed: boolean;
  shortcutStatuses?: ShortcutStatuses;
  screenShareProtectionStatus?: ContentProtectionStatus | null;
  screenShareProtectionPending?: boolean;
  onScreenShareHiddenChange?: (enabled: boolean) => void;
  onLogout?: () => void;
}

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

function enabledOf(event: Event): boolean | null {
  const enabled = (event as CustomEvent<{ enabled?: unknown } | null>).detail?.enabled;
  return typeof enabled === "boolean" ? enabled : null;
}

/** The window state the settings show, kept in step with the host. */
function useWindowSettingsState() {
  const desktop = isDesktopRuntime();
  const [appVersion, setAppVersion] = useState<string | null>(null);
  const [alwaysOnTop, setAlwaysOnTop] = useState<boolean | null>(null);
  const [alwaysOnTopBusy, setAlwaysOnTopBusy] = useState(false);
  const [controlsError, setControlsError] = useState<string | null>(null);
  const [skipTaskbar, setSkipTaskbar] = useState(() => readSkipTaskbarEnabled());

  useEffect(() => {
    if (!desktop) return;
    let live = true;
    getAppVersion().then(
      (version) => live && setAppVersion(version),
      (error: unknown) => console.error("Failed to get app version:", error),
    );
    getWindowIsAlwaysOnTop().then(
      (enabled) => live && setAlwaysOnTop(enabled),
      (error: unknown) => {
        console.error("Failed to initialize window controls:", error);
        if (live) setControlsError(messageOf(error));
      },
    );
    if (isMacDesktop() && readSkipTaskbarEnabled()) {
      setDockIconVisible(false).catch((error: unknown) => console.error("Failed to set dock icon visibility:", error));
    }
    const onAlwaysOnTop = (event: Event) => {
      const enabled = enabledOf(event);
      if (enabled !== null) setAlwaysOnTop(enabled);
    };
    const onSkipTaskbar = (event: Event) => {
      const enabled = enabledOf(event);
      if (enabled !== null) setSkipTaskbar(enabled);
    };
    window.addEventListener(alwaysOnTopChangedEvent, onAlwaysOnTop);
    window.addEventListener(skipTaskbarChangedEvent, onSkipTaskbar);
    return () => {
      live = false;
      window.removeEventListener(alwaysOnTopChangedEvent, onAlwaysOnTop);
      window.removeEventListener(skipTaskbarChangedEvent, onSkipTaskbar);
    };
  }, [desktop]);

  const changeAlwaysOnTop = useCallback((enabled: boolean) => {
    setAlwaysOnTopBusy(true);
    setWindowAlwaysOnTop(enabled).then(
      () => {
        setAlwaysOnTop(enabled);
        setAlwaysOnTopBusy(false);
        announceAlwaysOnTop(enabled);
      },
      (error: unknown) => {
        console.error("Failed to set always on top:", error);
        setControlsError(messageOf(error));
        // The switch stays off-limits: the window's state is no longer known.
        setAlwaysOnTop(null);
        setAlwaysOnTopBusy(false);
      },
    );
  }, []);

  const changeSkipTaskbar = useCallback((hide: boolean) => {
    void applySkipTaskbar(hide).then((state) => {
      if (state !== null) setSkipTaskbar(state);
    });
  }, []);

  return { desktop, appVersion, alwaysOnTop, alwaysOnTopBusy, controlsError, skipTaskbar, changeAlwaysOnTop, changeSkipTaskbar };
}

function FooterButton({ label, collapsed, children, ...props }: { label: string; collapsed: boolean; children: ReactNode; onClick?: () => void }) {
  return (
    <Tooltip>
      <TooltipTrigger asChild>
        <Button type="button" variant="ghost" size="icon" aria-label={label} {...props}>
          {children}
        </Button>
      </TooltipTrigger>
      <TooltipContent side={collapsed ? "right" : "top"}>{label}</TooltipContent>
    </Tooltip>
  );
}

export function SidebarControls({ collapsed, shortcutStatuses, screenShareProtectionStatus, screenShareProtectionPending, onScreenShareHiddenChange, onLogout }: SidebarControlsProps) {
  const { t } = useTranslation();
  const { pathname } = useLocation();
  const [supportOpen, setSupportOpen] = useState(false);
  const [settingsOpen, setSettingsOpen] = useState(false);
  // Mounted from its first opening on, so that it closes with its animation.
  const [settingsMounted, setSettingsMounted] = useState(false);
  const openSettings = () => {
    setSettingsMounted(true);
    setSettingsOpen(true);
  };
  const settings = useWindowSettingsState();
  const shortcuts = useShortcutSettingsConfig();

  return (
    <div
      data-slot="sidebar-controls"
      className={mergeClassNames("grid gap-1", collapsed ? "grid-cols-1" : onLogout ? "grid-cols-3" : "grid-cols-2")}
    >
      {onLogout && (
        <AlertDialog>
          <Tooltip>
            <TooltipTrigger asChild>
              <AlertDialogTrigger asChild>
                <Button type="button" variant="ghost" size="icon" aria-label={t("buttons.logout")}>
                  <LogOutIcon aria-hidden="true" />
                </Button>
              </AlertDialogTrigger>
            </TooltipTrigger>
            <TooltipContent side={collapsed ? "right" : "top"}>{t("buttons.logout")}</TooltipContent>
          </Tooltip>
          <AlertDialogContent>
            <AlertDialogHeader>
              <AlertDialogTitle>{t("dialog.logoutTitle")}</AlertDialogTitle>
              <AlertDialogDescription>{t("dialog.logoutDescription")}</AlertDialogDescription>
            </AlertDialogHeader>
            <AlertDialogFooter>
              <AlertDialogCancel>{t("dialog.cancel")}</AlertDialogCancel>
              <AlertDialogAction onClick={() => onLogout()}>{t("dialog.confirm")}</AlertDialogAction>
            </AlertDialogFooter>
          </AlertDialogContent>
        </AlertDialog>
      )}
      <FooterButton label={t("home.contactSupport.button")} collapsed={collapsed} onClick={() => setSupportOpen(true)}>
        <MessageCircleQuestionIcon aria-hidden="true" />
      </FooterButton>
      <FooterButton label={t("window.settings")} collapsed={collapsed} onClick={openSettings}>
        <SettingsIcon aria-hidden="true" />
      </FooterButton>
      <ContactSupportDialog open={supportOpen} onOpenChange={setSupportOpen} />
      {settingsMounted && (
        <Suspense fallback={null}>
          <SettingsDialog
            open={settingsOpen}
            onOpenChange={setSettingsOpen}
            desktop={settings.desktop}
            appVersion={settings.appVersion}
            alwaysOnTop={settings.alwaysOnTop}
            alwaysOnTopBusy={settings.alwaysOnTopBusy}
            onAlwaysOnTopChange={settings.changeAlwaysOnTop}
            controlsError={settings.controlsError}
            screenShareProtectionStatus={screenShareProtectionStatus}
            screenShareProtectionPending={screenShareProtectionPending}
            onScreenShareHiddenChange={onScreenShareHiddenChange}
            skipTaskbar={settings.skipTaskbar}
            onSkipTaskbarChange={settings.changeSkipTaskbar}
            recoveryShortcut={formatAccelerator(shortcuts.config.toggleMainWindow, shortcuts.platform)}
            shortcuts={
              <ShortcutSettings
                config={shortcuts.config}
                platform={shortcuts.platform}
                statuses={shortcutStatuses}
                desktop={settings.desktop}
                iconsHidden={settings.skipTaskbar}
                path={pathname}
              />
            }
          />
        </Suspense>
      )}
    </div>
  );
}
