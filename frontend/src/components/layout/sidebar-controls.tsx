/**
 * The sidebar's footer: a row of icon buttons.
 *
 * NOT BUILT YET: only the sign-out button (with its confirmation) is here;
 * contact support and the settings dialog come with the window settings.
 */
import { LogOutIcon } from "lucide-react";
import { useTranslation } from "react-i18next";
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
import type { ContentProtectionStatus, ShortcutStatuses } from "@/features/window/window-status";

export interface SidebarControlsProps {
  collapsed: boolean;
  shortcutStatuses?: ShortcutStatuses;
  screenShareProtectionStatus?: ContentProtectionStatus | null;
  screenShareProtectionPending?: boolean;
  onScreenShareHiddenChange?: (enabled: boolean) => void;
  onLogout?: () => void;
}

export function SidebarControls({ collapsed, onLogout }: SidebarControlsProps) {
  const { t } = useTranslation();
  if (!onLogout) return null;
  return (
    <div data-slot="sidebar-controls" className={mergeClassNames("grid gap-1", collapsed ? "grid-cols-1" : "grid-cols-3")}>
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
    </div>
  );
}
