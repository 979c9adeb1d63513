/**
 * The shortcut section of the settings dialog: one entry per action with
 * its scope, a field that takes the next key combination pressed in it, and
 * a line saying whether the combination works here. Edits are saved and
 * announced ("shortcut-config-changed"), and the layout and the session page
 * register the new combinations. While the icons are hidden, the hot key
 * that brings the window back is the only way back, so neither it nor a
 * reset can change then, and no edit may make it ambiguous.
 */
import { useMemo, type KeyboardEvent } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { Button, mergeClassNames } from "@/components/ui";
import { uiKey, type UiTextKey } from "@/i18n";
import {
  acceleratorFromKeyEvent,
  emitShortcutConfigChanged,
  findDuplicateShortcuts,
  formatAccelerator,
  getDefaultShortcutConfig,
  isShortcutSupported,
  isValidAccelerator,
  normalizeAccelerator,
  saveShortcutConfig,
  shortcutDefinitions,
  shortcutFor,
  type ShortcutAction,
  type ShortcutConfig,
  type ShortcutDefinition,
  type ShortcutPlatform,
  type ShortcutStatuses,
} from "./shortcut-registry";
import { useShortcutConfig } from "./use-shortcut-config";

/**
 * The settings' own copy of the combinations: loaded when the sidebar
 * footer mounts, stored back once then (an older build's config is thereby
 * migrated and versioned), and replaced by every announced change.
 */
export const useShortcutSettingsConfig = () => useShortcutConfig({ storeOnMount: true });

export interface ShortcutSettingsProps {
  config: ShortcutConfig;
  platform: ShortcutPlatform;
  statuses: ShortcutStatuses | undefined;
  desktop: boolean;
  /** The settings' flag: the taskbar button and tray icon are hidden. */
  iconsHidden: boolean;
  /** The path of the page behind the dialog. */
  path: string;
}

type Tone = "error" | "warning" | "success" | "muted";

const toneClasses: Record<Tone, string> = {
  error: "text-red-600 dark:text-red-400",
  warning: "text-amber-600 dark:text-amber-400",
  success: "text-emerald-600 dark:text-emerald-400",
  muted: "text-muted-foreground",
};

const onSessionPage = (path: string) => path.startsWith("/interview/") || path.startsWith("/written-test/");

interface StatusLine {
  key: UiTextKey;
  tone: Tone;
}

function statusLine(definition: ShortcutDefinition, combination: string, duplicate: boolean, props: ShortcutSettingsProps): StatusLine | null {
  const interview = definition.scope === "interview";
  const state = props.statuses?.[definition.action]?.state;
  if (duplicate) return { key: uiKey("shortcuts.duplicate"), tone: "error" };
  if (!isValidAccelerator(combination)) return { key: uiKey("shortcuts.status.invalid"), tone: "error" };
  if (!isShortcutSupported(definition, props.desktop, props.platform)) return { key: uiKey("shortcuts.status.desktopOnly"), tone: "warning" };
  if (interview && !onSessionPage(props.path)) return { key: uiKey("shortcuts.status.interviewPageOnly"), tone: "muted" };
  if (state === "occupied") return { key: uiKey("shortcuts.registrationFailed"), tone: "error" };
  if (state === "registered") return { key: uiKey("shortcuts.status.available"), tone: "success" };
  if (interview) return { key: uiKey("shortcuts.status.interviewPageOnly"), tone: "muted" };
  return null;
}

/** Tab and Shift+Tab still move the focus out of a capture field. */
function movesFocus(event: KeyboardEvent): boolean {
  return event.key === "Tab" && !event.ctrlKey && !event.altKey && !event.metaKey;
}

export function ShortcutSettings(props: ShortcutSettingsProps) {
  const { t } = useTranslation();
  const { config, platform, iconsHidden } = props;
  const duplicates = useMemo(() => findDuplicateShortcuts(config, platform), [config, platform]);

  const refuse = () => toast.error(t("window.showIconsBeforeChangingRecovery"));

  const edit = (action: ShortcutAction, text: string) => {
    const value = normalizeAccelerator(text);
    const oldValue = shortcutFor(config, action, platform);
    const next = { ...config, [action]: value };
    if (iconsHidden && (action === "toggleMainWindow" || findDuplicateShortcuts(next, platform).has("toggleMainWindow"))) {
      refuse();
      return;
    }
    const saved = saveShortcutConfig(next, platform);
    emitShortcutConfigChanged({ key: action, value, oldValue, config: saved });
  };

  const reset = () => {
    if (iconsHidden) {
      refuse();
      return;
    }
    const saved = saveShortcutConfig(getDefaultShortcutConfig(platform), platform);
    emitShortcutConfigChanged({ config: saved, reset: true });
  };

  return (
    <section data-slot="settings-shortcuts" className="grid gap-3 rounded-lg border p-3">
      <div className="flex items-center justify-between gap-3">
        <h3 className="font-medium">{t("shortcuts.title")}</h3>
        <Button type="button" size="sm" variant="outline" data-slot="shortcuts-reset" onClick={reset}>
          {t("shortcuts.resetToDefault")}
        </Button>
      </div>
      <div className="grid gap-3 sm:grid-cols-2">
        {shortcutDefinitions.map((definition) => {
          const { action } = definition;
          const combination = shortcutFor(config, action, platform);
          const duplicate = duplicates.has(action);
          const line = statusLine(definition, combination, duplicate, props);
          const invalid = duplicate || !isValidAccelerator(combination) || props.statuses?.[action]?.state === "occupied";
          const id = `shortcut-${action}`;
          const disabled = definition.editable === false;
          return (
            <div key={action} data-slot="shortcut-entry" data-action={action} data-state={props.statuses?.[action]?.state ?? ""} className="grid min-w-0 gap-1">
              <div className="flex items-baseline justify-between gap-2">
                <label htmlFor={id} className="truncate text-sm">
                  {t(definition.labelKey)}
                </label>
                <span className="shrink-0 text-xs text-muted-foreground">{definition.scope === "interview" ? t("shortcuts.scope.interview") : t("shortcuts.scope.global")}</span>
              </div>
              <input
                id={id}
                readOnly
                disabled={disabled}
                value={formatAccelerator(combination, platform)}
                placeholder={t("settings.shortcutPlaceholder")}
                aria-invalid={invalid}
                data-slot="shortcut-capture"
                className={mergeClassNames(
                  "h-9 w-full min-w-0 rounded-md border border-input bg-transparent px-3 font-mono text-sm outline-none focus-visible:border-ring focus-visible:ring-[3px] focus-visible:ring-ring/50 disabled:opacity-50",
                  invalid && "border-red-500 focus-visible:border-red-500",
                )}
                onKeyDown={(event) => {
                  if (disabled || movesFocus(event)) return;
                  event.preventDefault();
                  const pressed = acceleratorFromKeyEvent(event, platform);
                  if (pressed !== "") edit(action, pressed);
                }}
              />
              {line && (
                <p data-slot="shortcut-status" data-tone={line.tone} className={mergeClassNames("text-xs", toneClasses[line.tone])}>
                  {t(line.key)}
                </p>
              )}
            </div>
          );
        })}
      </div>
    </section>
  );
}
