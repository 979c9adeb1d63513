/**
 * `AudioLevelMeter`: the levels of both capture channels. The page feeds it
 * through its handle (`setLevel` per chunk, `reset` when capture ends); each
 * value is smoothed, and at most one redraw is asked for per animation frame.
 * A level whose change is below `meterRedrawThreshold` for both bars asks for
 * no frame and keeps what is shown, so silence or steady sound neither
 * schedules frames nor re-renders the page five times a second for nothing. The compact form is one short row for narrow places.
 */
import { useEffect, useImperativeHandle, useRef, useState, type Ref } from "react";
import { useTranslation } from "react-i18next";
import { mergeClassNames } from "@/components/ui";
import { smoothLevel } from "./audio-levels";
import { SnapshotStore } from "@/lib/snapshot-store";
import { ChannelLevelBar, type ChannelLevels } from "./level-bar";
import type { AudioSource } from "./audio-source";

export const meterRedrawThreshold = 0.005;

export type AudioLevels = ChannelLevels;

/** Whether the meter must redraw to show `next` while it shows `shown`. */
export function meterNeedsRedraw(shown: AudioLevels, next: AudioLevels): boolean {
  return Math.abs(next.system - shown.system) >= meterRedrawThreshold || Math.abs(next.microphone - shown.microphone) >= meterRedrawThreshold;
}

export interface AudioLevelMeterHandle {
  setLevel(source: AudioSource, level: number): void;
  /** Zeroes both levels at once. */
  reset(): void;
}

export interface AudioLevelMeterProps {
  showSystem: boolean;
  muted?: boolean;
  compact?: boolean;
  className?: string;
  /** Classes of each bar's row. */
  meterClassName?: string;
  /** Classes of each bar's track. */
  barClassName?: string;
  showLabels?: boolean;
  handleRef?: Ref<AudioLevelMeterHandle>;
}

const zero: AudioLevels = { system: 0, microphone: 0 };

export function AudioLevelMeter({ showSystem, muted = false, compact = false, className, meterClassName, barClassName, showLabels = true, handleRef }: AudioLevelMeterProps) {
  const { t } = useTranslation();
  const levels = useRef<AudioLevels>({ ...zero });
  const frame = useRef<number | null>(null);
  // What the bars show: each bar reads its own channel, so a new level renders the bars alone.
  const [shown] = useState(() => new SnapshotStore<AudioLevels>(zero));
  // What the bars show (or are about to show): a level that would not
  // change them asks for no frame at all, so silence draws nothing.
  const drawn = useRef<AudioLevels>(zero);

  useImperativeHandle(
    handleRef,
    () => ({
      setLevel(source, level) {
        levels.current = { ...levels.current, [source]: smoothLevel(levels.current[source], level) };
        if (frame.current !== null || !meterNeedsRedraw(drawn.current, levels.current)) return;
        frame.current = requestAnimationFrame(() => {
          frame.current = null;
          const next = levels.current;
          if (!meterNeedsRedraw(drawn.current, next)) return;
          drawn.current = next;
          shown.set(next);
        });
      },
      reset() {
        levels.current = { ...zero };
        if (frame.current !== null) cancelAnimationFrame(frame.current);
        frame.current = null;
        drawn.current = zero;
        shown.set(zero);
      },
    }),
    [shown],
  );

  useEffect(
    () => () => {
      if (frame.current !== null) cancelAnimationFrame(frame.current);
    },
    [],
  );

  const rows: { source: AudioSource; label: string }[] = [
    ...(showSystem ? [{ source: "system" as const, label: t("interview.audioCheck.systemDevice") }] : []),
    { source: "microphone", label: t("interview.audioCheck.microphoneDevice") },
  ];
  return (
    <div
      data-slot="audio-level-meter"
      data-compact={compact}
      className={mergeClassNames(compact ? "flex items-center gap-3" : "flex flex-col gap-2", className)}
    >
      {rows.map(({ source, label }) => (
        <ChannelLevelBar
          key={source}
          levels={shown}
          channel={source}
          label={showLabels ? label : undefined}
          muted={muted}
          className={mergeClassNames(compact ? "gap-1.5" : "", meterClassName)}
          barClassName={mergeClassNames(compact ? "h-1 w-12 min-w-0" : "h-2", barClassName)}
          name={label}
          source={source}
        />
      ))}
    </div>
  );
}
