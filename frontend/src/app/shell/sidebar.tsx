/**
 * The sidebar: head (sign-in prompt or the user's card), the navigation
 * model with its groups, and the footer. 256 px wide, 64 px collapsed,
 * 280 px as the mobile drawer.
 */
import { ChevronDownIcon, ChevronsLeftIcon, ChevronsRightIcon, LogInIcon, MicIcon, PenLineIcon, UserRoundIcon } from "lucide-react";
import { useEffect, useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { Link, useLocation } from "react-router";
import { useAuth, useSignOut } from "@/features/auth/auth-context";
import { SignInDialog, SignInPromptCard } from "@/features/auth/sign-in-dialog";
import {
  Button,
  Collapsible,
  CollapsibleContent,
  CollapsibleTrigger,
  mergeClassNames,
  Popover,
  PopoverContent,
  PopoverTrigger,
  Tooltip,
  TooltipContent,
  TooltipTrigger,
  useModals,
} from "@/components/ui";
import { startWindowsTitlebarDrag } from "@/features/window/windows-titlebar";
import { isDesktopRuntime } from "@/native";
import { useUserInfo, type UserInfo } from "@/services/api-endpoint-hooks";
import { activeNavTarget, autoOpenGroupFor, navigationModel, type NavGroup, type NavItem } from "./navigation";
import { SidebarControls } from "./sidebar-controls";
import { readSidebarGroups, writeSidebarGroups, type SidebarGroupsState } from "./sidebar-groups";
import type { ShortcutStatuses } from "@/features/shortcuts/shortcut-registry";
import type { ContentProtectionStatus } from "@/features/window/window-status";
import { brandLogoDark, brandLogoLight } from "@/components/brand-logos";

export interface SidebarProps {
  collapsed?: boolean;
  onCollapsedChange?: (collapsed: boolean) => void;
  className?: string;
  /** Called after a navigation from the sidebar (the drawer closes). */
  onNavigate?: () => void;
  clickThrough?: boolean;
  shortcutStatuses?: ShortcutStatuses;
  screenShareProtectionStatus?: ContentProtectionStatus | null;
  screenShareProtectionPending?: boolean;
  onScreenShareHiddenChange?: (enabled: boolean) => void;
  /** Shown as the mobile drawer (no collapse button). */
  drawer?: boolean;
}

/** `UserSidebar` when signed in, `GuestSidebar` otherwise. */
export function Sidebar(props: SidebarProps) {
  const { isAuthenticated } = useAuth();
  return isAuthenticated ? <UserSidebar {...props} /> : <GuestSidebar {...props} />;
}

/** Reads the user's record; the guest sidebar stands in while it loads or when it failed. */
export function UserSidebar(props: SidebarProps) {
  const info = useUserInfo({ query: { retry: false } });
  if (!info.data) return <GuestSidebar {...props} />;
  return <UserSidebarContent {...props} user={info.data} />;
}

function Logo({ compact }: { compact: boolean }) {
  if (compact) return null;
  return (
    <>
      <img src={brandLogoLight} alt="Brindlow" className="h-7 w-auto dark:hidden" />
      <img src={brandLogoDark} alt="Brindlow" className="hidden h-7 w-auto dark:block" />
    </>
  );
}

export function GuestSidebar(props: SidebarProps) {
  const { t } = useTranslation();
  const collapsed = (props.collapsed ?? false) && !props.drawer;
  const [signInOpen, setSignInOpen] = useState(false);
  const head = collapsed ? (
    <>
      <Button type="button" variant="outline" size="icon" aria-label={t("auth.loginAction")} onClick={() => setSignInOpen(true)}>
        <LogInIcon aria-hidden="true" />
      </Button>
      <SignInDialog open={signInOpen} onOpenChange={setSignInOpen} title={t("auth.loginRequired")} />
    </>
  ) : (
    <>
      <Logo compact={false} />
      <SignInPromptCard compact className="w-full" title={t("auth.loginRequired")} description={t("auth.loginDescription")} actionLabel={t("auth.loginAction")} />
    </>
  );
  return <SidebarFrame {...props} signedIn={false} head={head} />;
}

export function UserSidebarContent(props: SidebarProps & { user: UserInfo }) {
  const { t } = useTranslation();
  const modals = useModals();
  const signOut = useSignOut();
  const collapsed = (props.collapsed ?? false) && !props.drawer;
  const head = collapsed ? (
    <div className="flex size-10 items-center justify-center rounded-full bg-primary/10 text-primary" title={props.user.user_name}>
      <UserRoundIcon aria-hidden="true" className="size-5" />
    </div>
  ) : (
    <>
      <Logo compact={false} />
      <div data-slot="sidebar-user-card" className="w-full rounded-xl border bg-card p-3">
        <div className="flex items-center gap-2">
          <div className="flex size-8 shrink-0 items-center justify-center rounded-full bg-primary/10 text-primary">
            <UserRoundIcon aria-hidden="true" className="size-4" />
          </div>
          <p className="line-clamp-2 min-w-0 text-sm font-medium break-all" data-slot="sidebar-user-name">
            {props.user.user_name}
          </p>
        </div>
        <div className="mt-3 grid grid-cols-2 gap-2">
          <Tooltip delayDuration={200}>
            <TooltipTrigger asChild>
              <Button type="button" size="sm" onClick={() => modals.open("/start-interview")}>
                <MicIcon aria-hidden="true" />
                {t("buttons.interviewShort")}
              </Button>
            </TooltipTrigger>
            <TooltipContent>{t("buttons.startInterview")}</TooltipContent>
          </Tooltip>
          <Tooltip delayDuration={200}>
            <TooltipTrigger asChild>
              <Button type="button" size="sm" variant="outline" onClick={() => modals.open("/start-written-test")}>
                <PenLineIcon aria-hidden="true" />
                {t("buttons.assessmentShort")}
              </Button>
            </TooltipTrigger>
            <TooltipContent>{t("buttons.startWrittenTest")}</TooltipContent>
          </Tooltip>
        </div>
      </div>
    </>
  );
  return <SidebarFrame {...props} signedIn head={head} onLogout={() => void signOut()} />;
}

interface SidebarFrameProps extends SidebarProps {
  signedIn: boolean;
  head: ReactNode;
  onLogout?: () => void;
}

type Translate = (key: string, options?: { defaultValue: string }) => string;

/** The item's name; a key that does not resolve shows the item's default text. */
function itemLabel(t: ReturnType<typeof useTranslation>["t"], item: NavItem): string {
  // A plain signature: the typed one, with a default value and the full key union, is too deep for the checker.
  const translate = t as unknown as Translate;
  return item.extra ? translate(item.name, { defaultValue: item.extra.defaultValue }) : translate(item.name);
}

function SidebarFrame({
  collapsed: collapsedProp = false,
  onCollapsedChange,
  className,
  onNavigate,
  drawer = false,
  signedIn,
  head,
  onLogout,
  shortcutStatuses,
  screenShareProtectionStatus,
  screenShareProtectionPending,
  onScreenShareHiddenChange,
}: SidebarFrameProps) {
  const { t } = useTranslation();
  const location = useLocation();
  const collapsed = collapsedProp && !drawer;
  const desktop = isDesktopRuntime();
  const [groups, setGroups] = useState<SidebarGroupsState>(() => readSidebarGroups());

  // The group of the current page opens by itself (in memory only).
  const autoGroup = autoOpenGroupFor(location.pathname, signedIn);
  useEffect(() => {
    if (autoGroup) setGroups((current) => (current[autoGroup] ? current : { ...current, [autoGroup]: true }));
  }, [autoGroup]);

  const toggleGroup = (key: keyof SidebarGroupsState) => {
    setGroups((current) => {
      const next = { ...current, [key]: !current[key] };
      writeSidebarGroups(next);
      return next;
    });
  };

  const active = activeNavTarget(location.pathname, location.search, signedIn);

  const renderItem = (item: NavItem, inPopover = false) => {
    const label = itemLabel(t, item);
    const isActive = active === item.to;
    const Icon = item.icon;
    const link = (
      <Link
        to={item.to}
        onClick={() => onNavigate?.()}
        aria-current={isActive ? "page" : undefined}
        data-active={isActive ? "true" : undefined}
        className={mergeClassNames(
          "flex h-11 items-center gap-3 rounded-lg px-3 text-sm font-medium text-muted-foreground transition-colors hover:bg-accent hover:text-accent-foreground md:h-9",
          isActive && "bg-primary/10 text-primary hover:bg-primary/15 hover:text-primary",
          collapsed && !inPopover && "justify-center px-0",
        )}
      >
        <Icon aria-hidden="true" className="size-4 shrink-0" />
        {(!collapsed || inPopover) && <span className="truncate">{label}</span>}
        {collapsed && !inPopover && <span className="sr-only">{label}</span>}
      </Link>
    );
    if (!collapsed || inPopover) return <li key={item.to}>{link}</li>;
    return (
      <li key={item.to}>
        <Tooltip delayDuration={200}>
          <TooltipTrigger asChild>{link}</TooltipTrigger>
          <TooltipContent side="right">{label}</TooltipContent>
        </Tooltip>
      </li>
    );
  };

  const renderGroup = (group: NavGroup) => {
    const items = group.items.filter((item) => !(desktop && item.hideInDesktop));
    const highlighted = items.some((item) => item.to === active);
    const GroupIcon = group.groupIcon;
    const name = t(group.groupName);
    if (collapsed) return <CollapsedGroup key={group.groupKey} group={group} items={items} highlighted={highlighted} renderItem={renderItem} />;
    return (
      <li key={group.groupKey}>
        <Collapsible open={groups[group.groupKey]} onOpenChange={() => toggleGroup(group.groupKey)}>
          <CollapsibleTrigger
            data-group={group.groupKey}
            data-highlighted={highlighted ? "true" : undefined}
            className={mergeClassNames(
              "flex h-11 w-full items-center gap-3 rounded-lg px-3 text-sm font-semibold text-foreground/80 transition-colors hover:bg-accent md:h-9",
              highlighted && "text-primary",
            )}
          >
            <GroupIcon aria-hidden="true" className="size-4 shrink-0" />
            <span className="flex-1 truncate text-left">{name}</span>
            <ChevronDownIcon aria-hidden="true" className={mergeClassNames("size-4 transition-transform", !groups[group.groupKey] && "-rotate-90")} />
          </CollapsibleTrigger>
          <CollapsibleContent>
            <ul className="mt-1 flex flex-col gap-1 pl-4">{items.map((item) => renderItem(item))}</ul>
          </CollapsibleContent>
        </Collapsible>
      </li>
    );
  };

  return (
    <aside
      data-slot="sidebar"
      data-collapsed={collapsed ? "true" : "false"}
      className={mergeClassNames(
        "relative flex h-full flex-col border-r bg-background transition-[width] duration-200",
        drawer ? "w-[280px]" : collapsed ? "w-16" : "w-64",
        className,
      )}
    >
      {/* On a Windows desktop an empty part of the head moves the window. */}
      <div data-slot="sidebar-head" onMouseDown={startWindowsTitlebarDrag} className={mergeClassNames("flex flex-col items-center gap-3 p-4", collapsed && "px-2")}>
        {head}
      </div>
      <nav aria-label={t("aria.sidebarNavigation")} className="min-h-0 flex-1 overflow-y-auto px-3 py-2">
        <ul className="flex flex-col gap-1">
          {navigationModel.map((entry) => {
            if (entry.kind === "group") return renderGroup(entry.group);
            if (desktop && entry.item.hideInDesktop) return null;
            return renderItem(entry.item);
          })}
        </ul>
      </nav>
      <div data-slot="sidebar-footer" className={mergeClassNames("relative flex flex-col gap-2 border-t p-3", collapsed && "items-center")}>
        <SidebarControls
          collapsed={collapsed}
          shortcutStatuses={shortcutStatuses}
          screenShareProtectionStatus={screenShareProtectionStatus}
          screenShareProtectionPending={screenShareProtectionPending}
          onScreenShareHiddenChange={onScreenShareHiddenChange}
          onLogout={onLogout}
        />
      </div>
      {!drawer && (
        <Tooltip delayDuration={200}>
          <TooltipTrigger asChild>
            <button
              type="button"
              data-slot="sidebar-collapse"
              aria-label={collapsed ? t("buttons.expandSidebar") : t("buttons.collapseSidebar")}
              onClick={() => onCollapsedChange?.(!collapsed)}
              className="absolute top-1/2 -right-3 z-10 flex size-6 -translate-y-1/2 items-center justify-center rounded-full border bg-background text-muted-foreground shadow-sm hover:text-foreground"
            >
              {collapsed ? <ChevronsRightIcon aria-hidden="true" className="size-3.5" /> : <ChevronsLeftIcon aria-hidden="true" className="size-3.5" />}
            </button>
          </TooltipTrigger>
          <TooltipContent side="right">{collapsed ? t("buttons.expandSidebar") : t("buttons.collapseSidebar")}</TooltipContent>
        </Tooltip>
      )}
    </aside>
  );
}

function CollapsedGroup({
  group,
  items,
  highlighted,
  renderItem,
}: {
  group: NavGroup;
  items: NavItem[];
  highlighted: boolean;
  renderItem: (item: NavItem, inPopover?: boolean) => ReactNode;
}) {
  const { t } = useTranslation();
  const location = useLocation();
  const [open, setOpen] = useState(false);
  const GroupIcon = group.groupIcon;

  // Any navigation closes the popover.
  useEffect(() => setOpen(false), [location.pathname, location.search]);

  return (
    <li>
      <Popover open={open} onOpenChange={setOpen}>
        <PopoverTrigger asChild>
          <button
            type="button"
            data-group={group.groupKey}
            data-highlighted={highlighted ? "true" : undefined}
            aria-label={t(group.groupName)}
            className={mergeClassNames(
              "flex h-11 w-full items-center justify-center rounded-lg text-muted-foreground transition-colors hover:bg-accent md:h-9",
              highlighted && "bg-primary/10 text-primary",
            )}
          >
            <GroupIcon aria-hidden="true" className="size-4" />
          </button>
        </PopoverTrigger>
        <PopoverContent side="right" align="start" sideOffset={12} collisionPadding={12} className="max-h-[70vh] w-56 overflow-y-auto p-2">
          <p className="px-3 py-1 text-xs font-semibold text-muted-foreground">{t(group.groupName)}</p>
          <ul className="flex flex-col gap-1">{items.map((item) => renderItem(item, true))}</ul>
        </PopoverContent>
      </Popover>
    </li>
  );
}
