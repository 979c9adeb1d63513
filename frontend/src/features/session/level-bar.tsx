/**
 * `LevelBar`: one sound level (0..1) as a track whose fill is the level as a
 * whole percentage; an optional label before it, greyed while muted.
 */
import { mergeClassNames } from "@/components/ui";
import { levelPercent } from "./audio-levels";

export interface LevelBarProps {
  level: number;
  label?: string;
  className?: string;
  /** Classes of the track. */
  barClassName?: string;
  muted?: boolean;
  /** The meter's accessible name when no label shows (the label otherwise). */
  name?: string;
  /** Marks which channel the bar shows. */
  source?: string;
}

export function LevelBar({ level, label, className, barClassName, muted, name, source }: LevelBarProps) {
  const percent = levelPercent(level);
  return (
    <div className={mergeClassNames("flex items-center gap-2", className)} data-slot="level-bar" data-source={source}>
      {label ? <span className="shrink-0 text-xs text-muted-foreground">{label}</span> : null}
      <div
        className={mergeClassNames("h-1.5 w-full min-w-10 overflow-hidden rounded-full bg-muted", barClassName)}
        role="meter"
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={percent}
        aria-label={label ?? name}
        data-muted={muted ? "true" : undefined}
      >
        <div className={mergeClassNames("h-full rounded-full transition-[width] duration-100", muted ? "bg-muted-foreground/40" : "bg-emerald-500")} style={{ width: `${percent}%` }} />
      </div>
    </div>
  );
}
