/**
 * The tools menu of the session page's header: one switch row per AI tool,
 * grouped into answer enhancements and (written tests) experience. Wide
 * layouts open it as a popover, the narrow layout as a sheet where a
 * disabled row explains itself when tapped.
 */
import { Brain, Calculator, Camera, Code2, Globe, ImageIcon, Sparkles, Volume2, Zap, type LucideIcon } from "lucide-react";
import { useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import {
  Badge,
  Button,
  Dialog,
  DialogContent,
  DialogHeader,
  DialogTitle,
  Popover,
  PopoverContent,
  PopoverTrigger,
  mergeClassNames,
} from "@/components/ui";
import type { ToolSwitchState } from "./tool-switches";

export type AiToolRowTone = "default" | "accent";

export interface AiToolToggleRowProps {
  /** Which switch the row is (data attribute for tests and styling). */
  tool: string;
  label: string;
  description: string;
  checked: boolean;
  onToggle(): void;
  disabled?: boolean;
  disabledReason?: string;
  icon: LucideIcon;
  tone?: AiToolRowTone;
  /** The narrow layout's sheet: a disabled row says so and shows its reason as a toast when tapped. */
  compact?: boolean;
}

export function AiToolToggleRow({ tool, label, description, checked, onToggle, disabled = false, disabledReason, icon: Icon, tone = "default", compact = false }: AiToolToggleRowProps) {
  const { t } = useTranslation();
  const onClick = () => {
    if (!disabled) onToggle();
    else if (compact && disabledReason) toast.info(disabledReason);
  };
  return (
    <button
      type="button"
      role="switch"
      aria-checked={checked}
      aria-disabled={disabled}
      aria-label={label}
      data-slot="ai-tool-row"
      data-tool={tool}
      data-disabled={disabled}
      onClick={onClick}
      className={mergeClassNames(
        "flex w-full items-start gap-3 rounded-md px-2 py-2 text-left outline-none transition-colors hover:bg-accent focus-visible:ring-[3px] focus-visible:ring-ring/50",
        disabled && "cursor-not-allowed opacity-60 hover:bg-transparent",
      )}
    >
      <Icon className={mergeClassNames("mt-0.5 size-4 shrink-0", tone === "accent" ? "text-amber-500" : "text-muted-foreground")} aria-hidden />
      <span className="min-w-0 flex-1">
        <span className="flex items-center gap-2 text-sm font-medium">
          {label}
          {disabled && compact ? (
            <Badge variant="secondary" className="text-[10px]">
              {t("interview.mobileAiToolUnavailable")}
            </Badge>
          ) : null}
        </span>
        <span className="block text-xs text-muted-foreground">{description}</span>
        {disabled && disabledReason ? (
          <span data-slot="ai-tool-disabled-reason" className="block text-xs text-amber-600 dark:text-amber-400">
            {disabledReason}
          </span>
        ) : null}
      </span>
      <span
        aria-hidden
        data-state={checked ? "checked" : "unchecked"}
        className="mt-0.5 inline-flex h-5 w-9 shrink-0 items-center rounded-full transition-colors data-[state=checked]:bg-primary data-[state=unchecked]:bg-input"
      >
        <span className={mergeClassNames("block size-4 rounded-full bg-background transition-transform", checked ? "translate-x-4" : "translate-x-0.5")} />
      </span>
    </button>
  );
}

export interface AiToolsMenuSwitch {
  show: boolean;
  checked: boolean;
  onToggle(): void;
  disabled?: boolean;
  disabledReason?: string;
}

export interface AiToolsMenuProps {
  switches: ToolSwitchState;
  onToggle: Record<keyof ToolSwitchState, () => void>;
  /** From `toolConflictState`. */
  conflict: { webSearchDisabled: boolean; imageProcessDisabled: boolean };
  /** From `toolVisibility`. */
  visibility: { showImageProcess: boolean; showCalculator: boolean };
  /** The record's fast-response mode (interviews). */
  fastResponse: AiToolsMenuSwitch;
  /** Periodic screenshots (written tests), the image-question feature's own switch. */
  autoScreenshot: AiToolsMenuSwitch;
  /** Reading image answers aloud: written tests, and interviews too in the narrow layout's sheet. */
  readAloud: AiToolsMenuSwitch;
  /** The whole menu: while the page loads or a screenshot is being taken. */
  disabled?: boolean;
  narrow?: boolean;
}

interface RowSpec extends Omit<AiToolToggleRowProps, "compact"> {
  show: boolean;
}

function useGroups(props: AiToolsMenuProps): { title: string; rows: RowSpec[] }[] {
  const { t } = useTranslation();
  const { switches, onToggle, conflict, visibility } = props;
  const conflictReason = t("interview.toolConflictReason");
  const answerRows: RowSpec[] = [
    {
      tool: "fastResponse",
      show: props.fastResponse.show,
      label: t("interview.aiToolRows.fastResponse.label"),
      description: t("interview.aiToolRows.fastResponse.description"),
      checked: props.fastResponse.checked,
      onToggle: props.fastResponse.onToggle,
      disabled: props.fastResponse.disabled ?? false,
      ...(props.fastResponse.disabledReason ? { disabledReason: props.fastResponse.disabledReason } : {}),
      icon: Zap,
      tone: "accent",
    },
    {
      tool: "deepThink",
      show: true,
      label: t("interview.aiToolRows.deepThink.label"),
      description: t("interview.aiToolRows.deepThink.description"),
      checked: switches.deepThink,
      onToggle: onToggle.deepThink,
      icon: Brain,
    },
    {
      tool: "webSearch",
      show: true,
      label: t("interview.aiToolRows.webSearch.label"),
      description: t("interview.aiToolRows.webSearch.description"),
      checked: switches.webSearch,
      onToggle: onToggle.webSearch,
      disabled: conflict.webSearchDisabled,
      ...(conflict.webSearchDisabled ? { disabledReason: conflictReason } : {}),
      icon: Globe,
    },
    {
      tool: "codeInterpreter",
      show: true,
      label: t("interview.aiToolRows.codeInterpreter.label"),
      description: t("interview.aiToolRows.codeInterpreter.description"),
      checked: switches.codeInterpreter,
      onToggle: onToggle.codeInterpreter,
      icon: Code2,
    },
    {
      tool: "calculator",
      show: visibility.showCalculator,
      label: t("interview.aiToolRows.calculator.label"),
      description: t("interview.aiToolRows.calculator.description"),
      checked: switches.calculator,
      onToggle: onToggle.calculator,
      icon: Calculator,
    },
    {
      tool: "imageProcess",
      show: visibility.showImageProcess,
      label: t("interview.aiToolRows.imageProcess.label"),
      description: t("interview.aiToolRows.imageProcess.description"),
      checked: switches.imageProcess,
      onToggle: onToggle.imageProcess,
      disabled: conflict.imageProcessDisabled,
      ...(conflict.imageProcessDisabled ? { disabledReason: conflictReason } : {}),
      icon: ImageIcon,
    },
  ];
  const experienceRows: RowSpec[] = [
    {
      tool: "autoScreenshot",
      show: props.autoScreenshot.show,
      label: t("interview.autoScreenshotToggle"),
      description: t("interview.aiToolRows.autoScreenshot.description"),
      checked: props.autoScreenshot.checked,
      onToggle: props.autoScreenshot.onToggle,
      disabled: props.autoScreenshot.disabled ?? false,
      icon: Camera,
    },
    {
      tool: "readAloud",
      show: props.readAloud.show,
      label: t("interview.readAloud"),
      description: t("interview.aiToolRows.readAloud.description"),
      checked: props.readAloud.checked,
      onToggle: props.readAloud.onToggle,
      disabled: props.readAloud.disabled ?? false,
      icon: Volume2,
    },
  ];
  return [
    { title: t("interview.enhancementAnswerGroup"), rows: answerRows.filter((r) => r.show) },
    { title: t("interview.enhancementExperienceGroup"), rows: experienceRows.filter((r) => r.show) },
  ].filter((group) => group.rows.length > 0);
}

function Groups({ groups, compact }: { groups: { title: string; rows: RowSpec[] }[]; compact: boolean }): ReactNode {
  return groups.map((group) => (
    <section key={group.title} data-slot="ai-tools-group" className="space-y-1 py-1">
      <h3 className="px-2 text-xs font-semibold uppercase tracking-wide text-muted-foreground">{group.title}</h3>
      {group.rows.map(({ show: _show, ...row }) => (
        <AiToolToggleRow key={row.tool} {...row} compact={compact} />
      ))}
    </section>
  ));
}

export function AiToolsMenu(props: AiToolsMenuProps) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const groups = useGroups(props);
  const onCount = groups.reduce((sum, group) => sum + group.rows.filter((row) => row.checked).length, 0);
  const trigger = (
    <Button type="button" variant="outline" data-slot="ai-tools-trigger" disabled={props.disabled} onClick={props.narrow ? () => setOpen(true) : undefined}>
      <Sparkles className="size-4" aria-hidden />
      {t("interview.aiTools")}
      {onCount > 0 ? (
        <Badge variant="secondary" data-slot="ai-tools-count">
          {onCount}
        </Badge>
      ) : null}
    </Button>
  );
  if (props.narrow) {
    return (
      <>
        {trigger}
        <Dialog open={open && !props.disabled} onOpenChange={setOpen}>
          <DialogContent data-slot="ai-tools-sheet" aria-describedby={undefined}>
            <DialogHeader>
              <DialogTitle>{t("interview.mobileAiToolsTitle")}</DialogTitle>
            </DialogHeader>
            <Groups groups={groups} compact />
          </DialogContent>
        </Dialog>
      </>
    );
  }
  return (
    <Popover open={open && !props.disabled} onOpenChange={setOpen}>
      <PopoverTrigger asChild>{trigger}</PopoverTrigger>
      <PopoverContent align="end" data-slot="ai-tools-menu" aria-label={t("interview.aiTools")} className="w-80 p-2">
        <Groups groups={groups} compact={false} />
      </PopoverContent>
    </Popover>
  );
}
