/**
 * `LevelBar`: one sound level (0..1) as a track whose fill is the level as a
 * whole percentage; an optional label before it, greyed while muted. A new
 * level shows at once, without a transition: the meters change up to ten
 * times a second while sound is heard, and each transition would draw
 * frames of its own for as long as it runs. Assistive technology is told
 * the level in steps of ten (`accessibleLevelPercent`).
 *
 * `ChannelLevelBar` shows one channel of a store of both channels' levels:
 * a meter puts each new reading in its store, and only the bars whose
 * channel changed render again, not the meter or the menus around them.
 */
import { memo, useCallback, useSyncExternalStore } from "react";
import { mergeClassNames } from "@/components/ui";
import type { SnapshotStore } from "@/lib/snapshot-store";
import { accessibleLevelPercent, levelPercent } from "./audio-levels";
import type { AudioSource } from "./audio-source";

/** The level (0..1) of each capture channel, as a meter shows it. */
export type ChannelLevels = Record<AudioSource, number>;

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
        aria-valuenow={accessibleLevelPercent(level)}
        aria-label={label ?? name}
        data-muted={muted ? "true" : undefined}
      >
        <div className={mergeClassNames("h-full rounded-full", muted ? "bg-muted-foreground/40" : "bg-emerald-500")} style={{ width: `${percent}%` }} />
      </div>
    </div>
  );
}

export interface ChannelLevelBarProps extends Omit<LevelBarProps, "level"> {
  levels: Pick<SnapshotStore<ChannelLevels>, "subscribe" | "getSnapshot">;
  channel: AudioSource;
}

export const ChannelLevelBar = memo(function ChannelLevelBar({ levels, channel, ...bar }: ChannelLevelBarProps) {
  const level = useSyncExternalStore(
    levels.subscribe,
    useCallback(() => levels.getSnapshot()[channel], [levels, channel]),
  );
  return <LevelBar level={level} {...bar} />;
});
