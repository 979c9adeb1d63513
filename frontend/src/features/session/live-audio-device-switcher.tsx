/**
 * `LiveAudioDeviceSwitcher`: the in-session menus that change the device of
 * a capture channel while it records, each with the channel's level meter.
 * The page feeds levels through the handle (`setLevel`, `reset`) and does the
 * switch itself in `onChange`; a rejected switch shows "switchFailed".
 */
import { Loader2, Mic, RefreshCw, Volume2 } from "lucide-react";
import { useCallback, useEffect, useImperativeHandle, useRef, useState, type Ref } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import {
  Button,
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuLabel,
  DropdownMenuRadioGroup,
  DropdownMenuRadioItem,
  DropdownMenuTrigger,
  mergeClassNames,
} from "@/components/ui";
import { useAudioDevices } from "@/services/audio/use-audio-devices";
import { levelPercent, smoothLevel } from "./audio-levels";
import { SnapshotStore } from "@/lib/snapshot-store";
import { ChannelLevelBar, type ChannelLevels } from "./level-bar";
import type { AudioSource } from "./audio-source";

export const switcherRefreshMs = 150;
export const switcherReadingMaxAgeMs = 500;

export interface LiveAudioDeviceSwitcherHandle {
  setLevel(source: AudioSource, level: number): void;
  /** Clears one source's meter, or both without a source. */
  reset(source?: AudioSource): void;
}

export interface LiveAudioDeviceSwitcherProps {
  showSystem: boolean;
  muted: boolean;
  systemDeviceId: string | undefined;
  microphoneDeviceId: string | undefined;
  recording: { system: boolean; microphone: boolean };
  switching: AudioSource | null;
  /** Switches the source to the device (undefined: the default device). */
  onChange(source: AudioSource, deviceId: string | undefined): Promise<void>;
  handleRef?: Ref<LiveAudioDeviceSwitcherHandle>;
  className?: string;
}

/** Whether two readings show the same bars (the same whole percentages). */
function sameBars(a: ChannelLevels, b: ChannelLevels): boolean {
  return levelPercent(a.system) === levelPercent(b.system) && levelPercent(a.microphone) === levelPercent(b.microphone);
}

const isDefaultId = (id: string | undefined) => id === undefined || id === "" || id === "default";
/** The menu's value of its default entry (no particular device). */
const defaultEntryValue = "__default__";

interface Reading {
  level: number;
  at: number;
}

export function LiveAudioDeviceSwitcher(props: LiveAudioDeviceSwitcherProps) {
  const { t } = useTranslation();
  const { devices, loading, refresh } = useAudioDevices();
  const readings = useRef<Record<AudioSource, Reading>>({ system: { level: 0, at: 0 }, microphone: { level: 0, at: 0 } });
  // What the bars show: each bar reads its own channel, so a new level renders the bars alone, not the menus.
  const [shown] = useState(() => new SnapshotStore<ChannelLevels>({ system: 0, microphone: 0 }));
  const [open, setOpen] = useState<AudioSource | null>(null);
  // The default device each menu showed first, kept until the next successful choice.
  const [remembered, setRemembered] = useState<Record<AudioSource, string | null>>({ system: null, microphone: null });

  const gate = useRef({ muted: props.muted, recording: props.recording });
  gate.current = { muted: props.muted, recording: props.recording };
  // What the bars show (or are about to show), and the frame that will draw a new reading.
  const drawn = useRef<ChannelLevels>({ system: 0, microphone: 0 });
  const frame = useRef<number | null>(null);
  // The bars as the readings make them now: a reading that is old, muted or of a source that does not record shows 0.
  const current = useCallback((): ChannelLevels => {
    const now = Date.now();
    const next = {} as ChannelLevels;
    for (const source of ["system", "microphone"] as const) {
      const reading = readings.current[source];
      const fresh = now - reading.at < switcherReadingMaxAgeMs;
      next[source] = !gate.current.muted && gate.current.recording[source] && fresh ? reading.level : 0;
    }
    return next;
  }, []);
  // Only a change of a bar's shown percentage is drawn: anything finer changes no pixel.
  const draw = useCallback(
    (next: ChannelLevels) => {
      if (sameBars(drawn.current, next)) return;
      drawn.current = next;
      shown.set(next);
    },
    [shown],
  );

  useImperativeHandle(
    props.handleRef,
    () => ({
      setLevel(source, level) {
        const reading = readings.current[source];
        readings.current[source] = { level: smoothLevel(reading.level, level), at: Date.now() };
        // Drawn in the next animation frame, the one in which the page's other
        // meter draws the same chunk, so both change in one frame; a reading
        // that would not change a bar asks for no frame.
        if (frame.current !== null || sameBars(drawn.current, current())) return;
        frame.current = requestAnimationFrame(() => {
          frame.current = null;
          draw(current());
        });
      },
      reset(source) {
        for (const s of source ? [source] : (["system", "microphone"] as const)) readings.current[s] = { level: 0, at: 0 };
        draw(source ? { ...drawn.current, [source]: 0 } : { system: 0, microphone: 0 });
      },
    }),
    [current, draw],
  );
  useEffect(
    () => () => {
      if (frame.current !== null) cancelAnimationFrame(frame.current);
    },
    [],
  );

  // The meters are read only while a channel records unmuted; otherwise they
  // rest at zero and no timer wakes the page. The timer takes a reading that
  // has grown old (the capture stopped sending) back to 0.
  const metering = !props.muted && (props.recording.system || props.recording.microphone);
  useEffect(() => {
    if (!metering) {
      draw({ system: 0, microphone: 0 });
      return;
    }
    const timer = setInterval(() => draw(current()), switcherRefreshMs);
    return () => clearInterval(timer);
  }, [metering, current, draw]);

  const defaultNameOf = useCallback(
    (source: AudioSource): string | null => {
      const list = source === "system" ? devices.system : devices.microphone;
      const found = list.find((device) => device.is_default);
      return found?.name ? found.name : null;
    },
    [devices],
  );

  useEffect(() => {
    setRemembered((old) => {
      const system = old.system ?? defaultNameOf("system");
      const microphone = old.microphone ?? defaultNameOf("microphone");
      return system === old.system && microphone === old.microphone ? old : { system, microphone };
    });
  }, [defaultNameOf]);

  const choose = async (source: AudioSource, deviceId: string | undefined) => {
    try {
      await props.onChange(source, isDefaultId(deviceId) ? undefined : deviceId);
      setRemembered((old) => ({ ...old, [source]: defaultNameOf(source) }));
      setOpen(null);
    } catch {
      toast.error(t("interview.audioDevices.switchFailed"));
    } finally {
      void refresh();
    }
  };

  const sources: AudioSource[] = props.showSystem ? ["system", "microphone"] : ["microphone"];
  return (
    <div role="group" aria-label={t("interview.audioDevices.title")} data-slot="live-audio-device-switcher" className={mergeClassNames("flex flex-wrap items-center gap-2", props.className)}>
      {sources.map((source) => {
        const current = source === "system" ? props.systemDeviceId : props.microphoneDeviceId;
        const list = source === "system" ? devices.system : devices.microphone;
        const switchingThis = props.switching === source;
        const anySwitch = props.switching !== null;
        const disabled = loading || anySwitch;
        const currentDefaultName = defaultNameOf(source);
        const defaultName = isDefaultId(current) ? (remembered[source] ?? currentDefaultName) : currentDefaultName;
        const defaultLabel = defaultName ? t("interview.audioDevices.defaultNamed", { name: defaultName }) : t("interview.audioCheck.defaultDevice");
        const entries = list
          .filter((device) => device.id !== "default")
          .map((device, index) => ({
            id: device.id,
            label:
              device.name ||
              (source === "system"
                ? t("interview.audioCheck.systemDeviceFallback", { index: index + 1 })
                : t("interview.audioCheck.microphoneDeviceFallback", { index: index + 1 })),
          }));
        const chosen = entries.find((entry) => !isDefaultId(current) && entry.id === current);
        const title = source === "system" ? t("interview.audioCheck.systemDevice") : t("interview.audioCheck.microphoneDevice");
        const Icon = source === "system" ? Volume2 : Mic;
        const silent = props.muted || !props.recording[source];
        return (
          <DropdownMenu
            key={source}
            modal={false}
            open={open === source}
            onOpenChange={(next) => {
              setOpen(next ? source : null);
              if (next) void refresh();
            }}
          >
            <DropdownMenuTrigger asChild>
              <Button type="button" variant="outline" size="sm" data-source={source} data-switching={switchingThis} className="h-8 gap-1.5 px-2" aria-label={title}>
                {switchingThis ? <Loader2 className="size-3.5 animate-spin" aria-hidden /> : <Icon className="size-3.5" aria-hidden />}
                <span className="max-w-32 truncate text-xs">{chosen?.label ?? defaultLabel}</span>
                <ChannelLevelBar levels={shown} channel={source} muted={silent} className="w-12" />
              </Button>
            </DropdownMenuTrigger>
            {/* The menu stays open until a switch succeeds: a failed one leaves it for another choice. */}
            <DropdownMenuContent className="w-72" data-slot="audio-device-menu" data-source={source}>
              <DropdownMenuLabel>{title}</DropdownMenuLabel>
              <DropdownMenuRadioGroup value={isDefaultId(current) ? defaultEntryValue : current}>
                {[{ id: undefined as string | undefined, label: defaultLabel }, ...entries].map((entry) => (
                  <DropdownMenuRadioItem
                    key={entry.id ?? defaultEntryValue}
                    value={entry.id ?? defaultEntryValue}
                    disabled={disabled}
                    onSelect={(event) => {
                      event.preventDefault();
                      void choose(source, entry.id);
                    }}
                  >
                    <span className="truncate">{entry.label}</span>
                  </DropdownMenuRadioItem>
                ))}
              </DropdownMenuRadioGroup>
              <DropdownMenuItem
                disabled={anySwitch}
                onSelect={(event) => {
                  event.preventDefault();
                  void choose(source, current);
                }}
                className="mt-1 border-t"
              >
                <RefreshCw className={mergeClassNames("size-3.5 shrink-0", switchingThis && "animate-spin")} aria-hidden />
                <span>{switchingThis ? t("interview.audioDevices.reconnecting") : t("interview.audioDevices.reconnect")}</span>
              </DropdownMenuItem>
              <ChannelLevelBar levels={shown} channel={source} muted={silent} className="px-2 py-1.5" />
            </DropdownMenuContent>
          </DropdownMenu>
        );
      })}
    </div>
  );
}
