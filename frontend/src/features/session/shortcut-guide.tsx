/**
 * What the live page shows while a running record has no card yet: the
 * shortcuts of the session with their combinations and whether each works
 * now. In the browser only the page's own keys (pause for interviews, deep
 * think) are listed, with a note that the rest needs the desktop client.
 */
import { memo } from "react";
import { useTranslation } from "react-i18next";
import { Badge, mergeClassNames } from "@/components/ui";
import { uiKey, type UiTextKey } from "@/i18n";
import { formatAccelerator, shortcutDefinition, shortcutFor, type ShortcutAction, type ShortcutConfig, type ShortcutPlatform, type ShortcutStatuses } from "@/features/shortcuts/shortcut-registry";

export interface ShortcutGuideProps {
  config: ShortcutConfig;
  platform: ShortcutPlatform;
  statuses: ShortcutStatuses;
  desktop: boolean;
  isWrittenTest: boolean;
  /** The phase of region selection (triple clicks), as the host reports it. */
  tripleClickPhase: string;
}

type BadgeTone = "active" | "failed" | "neutral";

interface GuideBadge {
  key: UiTextKey;
  tone: BadgeTone;
}

const toneClasses: Record<BadgeTone, string> = {
  active: "border-emerald-500/30 bg-emerald-500/10 text-emerald-700 dark:text-emerald-300",
  failed: "border-red-500/30 bg-red-500/10 text-red-700 dark:text-red-300",
  neutral: "border-border bg-muted text-muted-foreground",
};

const tripleClickBadges: Readonly<Record<string, GuideBadge>> = {
  inactive: { key: uiKey("interview.shortcutGuide.tripleClickStatus.inactive"), tone: "neutral" },
  ready: { key: uiKey("interview.shortcutGuide.tripleClickStatus.ready"), tone: "active" },
  "permission-granted": { key: uiKey("interview.shortcutGuide.tripleClickStatus.ready"), tone: "active" },
  "waiting-second-point": { key: uiKey("interview.shortcutGuide.tripleClickStatus.waitingSecondPoint"), tone: "active" },
  capturing: { key: uiKey("interview.shortcutGuide.status.capturing"), tone: "active" },
  error: { key: uiKey("interview.shortcutGuide.tripleClickStatus.error"), tone: "failed" },
  "permission-required": { key: uiKey("interview.shortcutGuide.tripleClickStatus.permissionRequired"), tone: "failed" },
};

/**
 * A row's badge: "active" only when the combination works now. In the
 * desktop host that is the registration's state (a combination another
 * program holds says so instead); in the browser the page's own keys work.
 */
function badgeFor(action: ShortcutAction, props: ShortcutGuideProps): GuideBadge | null {
  if (!props.desktop) return { key: uiKey("interview.shortcutGuide.status.active"), tone: "active" };
  switch (props.statuses[action]?.state) {
    case "registered":
      return { key: uiKey("interview.shortcutGuide.status.active"), tone: "active" };
    case "occupied":
      return { key: uiKey("shortcuts.registrationFailed"), tone: "failed" };
    case "duplicate":
      return { key: uiKey("shortcuts.duplicate"), tone: "failed" };
    case "invalid":
      return { key: uiKey("shortcuts.status.invalid"), tone: "failed" };
    default:
      return null;
  }
}

type Row = { kind: "action"; action: ShortcutAction } | { kind: "tripleClick" };

function rowsFor({ desktop, isWrittenTest }: ShortcutGuideProps): Row[] {
  const action = (a: ShortcutAction): Row => ({ kind: "action", action: a });
  if (!desktop) return [...(isWrittenTest ? [] : [action("pauseResume")]), action("deepThinkToggle")];
  return [
    ...(isWrittenTest ? [] : [action("pauseResume")]),
    action("screenshot"),
    ...(isWrittenTest ? [action("autoScreenshot")] : []),
    { kind: "tripleClick" },
    action("multiImage"),
    action("deepThinkToggle"),
    ...(isWrittenTest ? [action("ttsToggle")] : []),
    action("scrollUp"),
    action("scrollDown"),
  ];
}

function GuideBadgeView({ badge }: { badge: GuideBadge }) {
  const { t } = useTranslation();
  return (
    <Badge variant="outline" data-slot="shortcut-guide-badge" data-tone={badge.tone} className={mergeClassNames("shrink-0", toneClasses[badge.tone])}>
      {t(badge.key)}
    </Badge>
  );
}

export const ShortcutGuide = memo(function ShortcutGuide(props: ShortcutGuideProps) {
  const { t } = useTranslation();
  return (
    <section data-slot="shortcut-guide" className="grid gap-3 rounded-lg border border-dashed p-4">
      <p className="text-sm text-muted-foreground">{t("interview.shortcutGuide.emptyContent")}</p>
      <h2 className="text-sm font-medium">{t("interview.shortcutGuide.title")}</h2>
      <ul className="grid gap-2 sm:grid-cols-2">
        {rowsFor(props).map((row) => {
          if (row.kind === "tripleClick") {
            const badge = tripleClickBadges[props.tripleClickPhase] ?? tripleClickBadges.inactive!;
            return (
              <li key="tripleClick" data-slot="shortcut-guide-row" data-action="tripleClick" className="flex items-center justify-between gap-2 text-sm">
                <span className="min-w-0">{t("interview.shortcutGuide.tripleClick")}</span>
                <GuideBadgeView badge={badge} />
              </li>
            );
          }
          const badge = badgeFor(row.action, props);
          return (
            <li key={row.action} data-slot="shortcut-guide-row" data-action={row.action} className="flex items-center justify-between gap-2 text-sm">
              <span className="min-w-0">{t(shortcutDefinition(row.action).labelKey)}</span>
              <span className="flex shrink-0 items-center gap-2">
                <kbd data-slot="shortcut-guide-keys" className="rounded border bg-muted px-1.5 py-0.5 font-mono text-xs">
                  {formatAccelerator(shortcutFor(props.config, row.action, props.platform), props.platform)}
                </kbd>
                {badge && <GuideBadgeView badge={badge} />}
              </span>
            </li>
          );
        })}
      </ul>
      {!props.desktop && <p className="text-xs text-muted-foreground">{t("interview.shortcutGuide.desktopOnly")}</p>}
    </section>
  );
});
