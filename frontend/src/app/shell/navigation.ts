import {
  BookOpenIcon,
  BotIcon,
  BriefcaseIcon,
  DatabaseIcon,
  DownloadIcon,
  FileTextIcon,
  GiftIcon,
  HomeIcon,
  LightbulbIcon,
  MicIcon,
  PenLineIcon,
  TagsIcon,
  UserRoundIcon,
  type LucideIcon,
} from "lucide-react";
import { uiKey, type UiTextKey } from "@/i18n";
import { isSessionPath, isWrittenTestSession } from "@/router/mobile-shell-rules";
import type { SidebarGroupKey } from "./sidebar-groups";

export interface NavItem {
  to: string;
  name: UiTextKey;
  icon: LucideIcon;
  /** Default text when the name key does not resolve. */
  extra?: { defaultValue: string };
  hideInDesktop?: boolean;
}

export interface NavGroup {
  groupKey: SidebarGroupKey;
  groupName: UiTextKey;
  groupIcon: LucideIcon;
  collapsible?: boolean;
  items: NavItem[];
}

export type NavEntry = { kind: "item"; item: NavItem } | { kind: "group"; group: NavGroup };

/** The sidebar's entries, in order. */
export const navigationModel: readonly NavEntry[] = [
  { kind: "item", item: { to: "/home", name: uiKey("nav.home"), icon: HomeIcon } },
  {
    kind: "group",
    group: {
      groupKey: "accountServices",
      groupName: uiKey("navGroups.accountServices"),
      groupIcon: UserRoundIcon,
      collapsible: true,
      items: [{ to: "/share", name: uiKey("nav.share"), icon: GiftIcon }],
    },
  },
  {
    kind: "group",
    group: {
      groupKey: "interviewAssistant",
      groupName: uiKey("navGroups.interviewAssistant"),
      groupIcon: BotIcon,
      collapsible: true,
      items: [
        { to: "/interview", name: uiKey("nav.interview"), icon: MicIcon },
        { to: "/written-test", name: uiKey("nav.writtenTest"), icon: PenLineIcon },
        { to: "/mock-interview", name: uiKey("nav.mockInterview"), icon: BriefcaseIcon },
        { to: "/prediction", name: uiKey("nav.prediction"), icon: LightbulbIcon, extra: { defaultValue: "面试押题" } },
      ],
    },
  },
  {
    kind: "group",
    group: {
      groupKey: "dataManagement",
      groupName: uiKey("navGroups.dataManagement"),
      groupIcon: DatabaseIcon,
      collapsible: true,
      items: [
        { to: "/resume", name: uiKey("nav.resume"), icon: FileTextIcon },
        { to: "/knowledge", name: uiKey("nav.knowledge"), icon: BookOpenIcon },
        { to: "/hotwords", name: uiKey("nav.hotwords"), icon: TagsIcon },
      ],
    },
  },
  { kind: "item", item: { to: "/client-download", name: uiKey("nav.clientDownload"), icon: DownloadIcon, hideInDesktop: true } },
];

const startsWithAny = (path: string, prefixes: readonly string[]) => prefixes.some((prefix) => path.startsWith(prefix));

/** The group that opens by itself for the current path (in memory only), or null. */
export function autoOpenGroupFor(path: string, signedIn: boolean): SidebarGroupKey | null {
  if (path === "/copilot" || startsWithAny(path, ["/interview", "/written-test", "/mock-interview"]) || (signedIn && path.startsWith("/prediction"))) {
    return "interviewAssistant";
  }
  if (startsWithAny(path, ["/resume", "/knowledge", "/hotwords"])) return "dataManagement";
  if (startsWithAny(path, ["/share", "/me"])) return "accountServices";
  return null;
}

/**
 * The route of the item marked as the current page: on "/copilot" the query
 * `tab` decides; a signed-in user's written-test session marks
 * "/written-test"; otherwise the item whose route is the path or a prefix of
 * it followed by "/". Null when no item matches.
 */
export function activeNavTarget(path: string, search: string, signedIn: boolean, items: readonly string[] = allNavRoutes()): string | null {
  if (path === "/copilot") {
    const tab = new URLSearchParams(search).get("tab");
    return tab === "written" ? "/written-test" : tab === "mock" ? "/mock-interview" : "/interview";
  }
  if (signedIn && isSessionPath(path) && isWrittenTestSession(path, search)) return "/written-test";
  return items.find((to) => path === to || path.startsWith(`${to}/`)) ?? null;
}

export function allNavRoutes(): string[] {
  return navigationModel.flatMap((entry) => (entry.kind === "item" ? [entry.item.to] : entry.group.items.map((item) => item.to)));
}
