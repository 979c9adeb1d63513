/**
 * The pre-start checklist: what this machine can do, from the desktop host's
 * readiness report. It never blocks starting.
 */
import { useCallback, useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { Badge, Button } from "@/components/ui";
import { invoke, isDesktopRuntime, isWindowsDesktop } from "@/native";
import { uiKey, type UiTextKey as UiKey } from "@/i18n";
import { QuestionSource } from "@/services/service-enums";
import type { QuestionSourceMode } from "./audio-source";

export interface PreflightItem {
  available: boolean;
  message?: string | null;
}

export interface WindowsPreflightStatus {
  isElevated: boolean;
  systemAudio?: PreflightItem;
  microphone?: PreflightItem;
  screenshot?: PreflightItem;
  mouseHook?: PreflightItem;
}

export type ChecklistStatus = "checking" | "ready" | "attention" | "unknown";
export interface ChecklistItem {
  id: "desktop" | "system-audio" | "microphone" | "screenshot" | "shortcut";
  title: string;
  description: string;
  status: ChecklistStatus;
}

type T = (key: UiKey, params?: Record<string, unknown>) => string;

const windowsRows = [
  {
    id: "system-audio",
    field: "systemAudio",
    title: uiKey("interview.preStartCheck.systemAudio.title"),
    normal: uiKey("interview.preStartCheck.systemAudio.description"),
    unavailable: uiKey("interview.preStartCheck.systemAudio.windowsUnavailable"),
    admin: uiKey("interview.preStartCheck.systemAudio.windowsAdminHint"),
  },
  {
    id: "microphone",
    field: "microphone",
    title: uiKey("interview.preStartCheck.microphone.title"),
    normal: uiKey("interview.preStartCheck.microphone.windowsDescription"),
    unavailable: uiKey("interview.preStartCheck.microphone.windowsUnavailable"),
    admin: null,
  },
  {
    id: "screenshot",
    field: "screenshot",
    title: uiKey("interview.preStartCheck.screenshot.title"),
    normal: uiKey("interview.preStartCheck.screenshot.windowsDescription"),
    unavailable: uiKey("interview.preStartCheck.screenshot.windowsUnavailable"),
    admin: uiKey("interview.preStartCheck.screenshot.windowsAdminHint"),
  },
  {
    id: "shortcut",
    field: "mouseHook",
    title: uiKey("interview.preStartCheck.shortcut.title"),
    normal: uiKey("interview.preStartCheck.shortcut.description"),
    unavailable: uiKey("interview.preStartCheck.shortcut.windowsUnavailable"),
    admin: uiKey("interview.preStartCheck.shortcut.windowsAdminHint"),
  },
] as const;

/** The checklist's items for a report (null: none yet or the check failed). */
export function checklistItems(
  input: { desktop: boolean; windows: boolean; isWrittenTest: boolean; sourceMode: QuestionSourceMode; report: WindowsPreflightStatus | null; busy: boolean },
  t: T,
): ChecklistItem[] {
  if (!input.desktop) {
    return [{ id: "desktop", title: t("interview.preStartCheck.desktop.title"), description: t("interview.preStartCheck.desktop.description"), status: "attention" }];
  }
  if (!input.windows) {
    return [{ id: "desktop", title: t("interview.preStartCheck.desktop.title"), description: t("interview.preStartCheck.desktop.unsupported"), status: "unknown" }];
  }
  return windowsRows
    .filter((row) => {
      if (row.id === "system-audio") return !input.isWrittenTest && input.sourceMode === QuestionSource.QuestionSourceSystemVolume;
      if (row.id === "microphone") return !input.isWrittenTest;
      return true;
    })
    .map((row) => {
      const item = input.report?.[row.field];
      let status: ChecklistStatus;
      let description: string;
      if (!item) {
        status = input.busy ? "checking" : "unknown";
        description = t(row.normal);
      } else if (item.available) {
        status = "ready";
        description = t(row.normal);
      } else {
        status = "attention";
        const error = item.message || t("interview.preStartCheck.windows.unknownError");
        description = row.admin && !input.report!.isElevated ? t(row.admin, { error }) : t(row.unavailable, { error });
      }
      return { id: row.id, title: t(row.title), description, status };
    });
}

const statusKeys: Record<ChecklistStatus, UiKey> = {
  checking: uiKey("interview.preStartCheck.status.checking"),
  ready: uiKey("interview.preStartCheck.status.ready"),
  attention: uiKey("interview.preStartCheck.status.attention"),
  unknown: uiKey("interview.preStartCheck.status.unknown"),
};

function parseReport(value: unknown): WindowsPreflightStatus | null {
  const parsed: unknown = typeof value === "string" ? JSON.parse(value) : value;
  return parsed && typeof parsed === "object" ? (parsed as WindowsPreflightStatus) : null;
}

export interface PreStartChecklistProps {
  isWrittenTest: boolean;
  sourceMode: QuestionSourceMode;
  isDesktopEnvironment?: boolean;
  className?: string;
}

export function PreStartChecklist({ isWrittenTest, sourceMode, isDesktopEnvironment, className }: PreStartChecklistProps) {
  const { t } = useTranslation();
  const desktop = isDesktopEnvironment ?? isDesktopRuntime();
  const windows = desktop && isWindowsDesktop();
  const [report, setReport] = useState<WindowsPreflightStatus | null>(null);
  const [busy, setBusy] = useState(false);
  // Checks overlap (the mount's and a focus's): only the newest one's answer is shown.
  const latest = useRef(0);

  const refresh = useCallback(async () => {
    const number = ++latest.current;
    if (!windows) {
      setReport(null);
      return;
    }
    setBusy(true);
    let next: WindowsPreflightStatus | null;
    try {
      next = parseReport(await invoke("get_windows_preflight_status"));
    } catch {
      next = null;
    }
    if (number !== latest.current) return;
    setReport(next);
    setBusy(false);
  }, [windows]);

  useEffect(() => {
    void refresh();
    const onFocus = () => void refresh();
    window.addEventListener("focus", onFocus);
    return () => window.removeEventListener("focus", onFocus);
  }, [refresh]);

  const items = checklistItems({ desktop, windows, isWrittenTest, sourceMode, report, busy }, t as T);
  const ready = items.filter((item) => item.status === "ready").length;
  return (
    <section data-slot="pre-start-checklist" className={className}>
      <header className="flex items-center justify-between gap-2">
        <div>
          <h3 className="font-medium">{t("interview.preStartCheck.title")}</h3>
          <p className="text-sm text-muted-foreground">
            {t("interview.preStartCheck.readySummary", { ready, total: items.length })} · {t("interview.preStartCheck.nonBlocking")}
          </p>
        </div>
        <Button variant="outline" size="sm" disabled={busy} onClick={() => void refresh()}>
          {t("interview.preStartCheck.actions.refresh")}
        </Button>
      </header>
      <ul className="mt-2 space-y-2">
        {items.map((item) => (
          <li key={item.id} data-item={item.id} data-status={item.status} className="flex items-start justify-between gap-2">
            <div>
              <div className="text-sm font-medium">{item.title}</div>
              <div className="text-xs text-muted-foreground">{item.description}</div>
            </div>
            <Badge variant={item.status === "ready" ? "default" : "secondary"}>{t(statusKeys[item.status])}</Badge>
          </li>
        ))}
      </ul>
    </section>
  );
}
