/**
 * `AudioCheckPanel`: the optional test of the sound sources before a session.
 * One row per source (system audio only in the system-audio mode), each with
 * its device picker (when the owner takes device changes), a button that
 * starts and stops its test, the level and the test's result. The tests run
 * in `AudioCheck`; a new mode or device resets them, unmounting stops them.
 */
import { CheckCircle2, Loader2, Mic, TriangleAlert, Volume2 } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { Badge, Button, mergeClassNames } from "@/components/ui";
import { useSnapshot } from "@/lib/snapshot-store";
import { AudioCaptureService } from "@/services/audio/audio-capture-service";
import { useAudioDevices, type AudioDeviceInfo, type BrowserAudioDevice } from "@/services/audio/use-audio-devices";
import { displayErrorMessageOr } from "@/services/error-messages";
import { QuestionSource, type QuestionSource as QuestionSourceValue } from "@/services/service-enums";
import { AudioCheck, defaultDeviceValue, type AudioCheckSource, type AudioCheckStatus, type AudioCheckTextKey } from "./audio-check";
import { LevelBar } from "./level-bar";
import { TestSoundPlayer } from "./test-sound";

export interface AudioCheckPanelProps {
  sourceMode: QuestionSourceValue;
  /** A source whose test starts by itself when this changes to it. */
  autoStart?: AudioCheckSource;
  systemDeviceId?: string;
  microphoneDeviceId?: string;
  /** Given: the system row has a device picker (undefined: the default device). */
  onSystemDeviceChange?: (deviceId: string | undefined) => void;
  onMicrophoneDeviceChange?: (deviceId: string | undefined) => void;
  showHeader?: boolean;
  className?: string;
  /** Tests pass their own captures and tone. */
  createCheck?: (deps: Pick<ConstructorParameters<typeof AudioCheck>[0], "text" | "errorText" | "onCaptureStart">) => AudioCheck;
}

const isDefault = (id: string | undefined) => id === undefined || id === "" || id === "default";

export interface DeviceOption {
  value: string;
  label: string;
  disabled?: boolean;
}

/**
 * The entries of a device picker: the default entry (with the default
 * device's name when it has one), the chosen device when it is gone (kept,
 * disabled, marked unavailable), then every device but the browser's
 * "default" alias.
 */
export function deviceOptions(
  devices: readonly (AudioDeviceInfo | BrowserAudioDevice)[],
  current: string | undefined,
  texts: { defaultNamed(name: string): string; defaultDevice: string; unavailable: string; fallback(index: number): string },
): DeviceOption[] {
  const defaultName = devices.find((device) => device.is_default)?.name;
  const options: DeviceOption[] = [{ value: defaultDeviceValue, label: defaultName ? texts.defaultNamed(defaultName) : texts.defaultDevice }];
  if (!isDefault(current) && !devices.some((device) => device.id === current)) {
    options.push({ value: current!, label: texts.unavailable, disabled: true });
  }
  devices
    .filter((device) => device.id !== "default")
    .forEach((device, index) => options.push({ value: device.id, label: device.name || texts.fallback(index + 1) }));
  return options;
}

export function AudioCheckPanel({
  sourceMode,
  autoStart,
  systemDeviceId,
  microphoneDeviceId,
  onSystemDeviceChange,
  onMicrophoneDeviceChange,
  showHeader = true,
  className,
  createCheck,
}: AudioCheckPanelProps) {
  const { t } = useTranslation();
  const { devices, refresh } = useAudioDevices();
  const latest = useRef({ t, refresh });
  latest.current = { t, refresh };
  const [check] = useState(() => {
    const deps = {
      text: (key: AudioCheckTextKey) => latest.current.t(key),
      errorText: (error: unknown) => displayErrorMessageOr(error, latest.current.t("interview.audioCheck.failed")),
      onCaptureStart: () => void latest.current.refresh(),
    };
    return createCheck ? createCheck(deps) : new AudioCheck({ ...deps, createCapture: () => new AudioCaptureService(), createTone: () => new TestSoundPlayer() });
  });
  const tests = useSnapshot(check);
  const systemMode = sourceMode === QuestionSource.QuestionSourceSystemVolume;

  // Declared before the auto-start, so a change of both resets first.
  const firstRender = useRef(true);
  useEffect(() => {
    if (firstRender.current) {
      firstRender.current = false;
      return;
    }
    check.reset();
  }, [check, sourceMode, systemDeviceId, microphoneDeviceId]);

  const devicesRef = useRef({ systemDeviceId, microphoneDeviceId });
  devicesRef.current = { systemDeviceId, microphoneDeviceId };
  useEffect(() => {
    if (!autoStart) return;
    check.start(autoStart, autoStart === "system" ? devicesRef.current.systemDeviceId : devicesRef.current.microphoneDeviceId);
  }, [check, autoStart]);

  useEffect(() => () => check.dispose(), [check]);

  const rows: AudioCheckSource[] = systemMode ? ["system", "microphone"] : ["microphone"];
  return (
    <section data-slot="audio-check-panel" className={mergeClassNames("space-y-3", className)}>
      {showHeader && (
        <header className="space-y-1">
          <h3 className="flex items-center gap-2 text-base font-semibold">
            {t("interview.audioCheck.title")}
            <Badge variant="secondary">{t("interview.audioCheck.optional")}</Badge>
          </h3>
          <p className="text-sm text-muted-foreground">{systemMode ? t("interview.audioCheck.modeOneDescription") : t("interview.audioCheck.modeTwoDescription")}</p>
        </header>
      )}
      {rows.map((source) => {
        const test = tests[source];
        const system = source === "system";
        const deviceId = system ? systemDeviceId : microphoneDeviceId;
        const onDeviceChange = system ? onSystemDeviceChange : onMicrophoneDeviceChange;
        const title = system ? t("interview.audioCheck.systemTitle") : t("interview.audioCheck.microphoneTitle");
        const Icon = system ? Volume2 : Mic;
        const options = deviceOptions(system ? devices.system : devices.microphone, deviceId, {
          defaultNamed: (name) => t("interview.audioDevices.defaultNamed", { name }),
          defaultDevice: t("interview.audioCheck.defaultDevice"),
          unavailable: t("interview.audioDevices.unavailable"),
          fallback: (index) =>
            system ? t("interview.audioCheck.systemDeviceFallback", { index }) : t("interview.audioCheck.microphoneDeviceFallback", { index }),
        });
        return (
          <div key={source} role="group" aria-label={title} data-slot="audio-check-row" data-source={source} data-status={test.status} data-running={test.running} className="space-y-2 rounded-lg border p-3">
            <div className="flex flex-wrap items-start justify-between gap-2">
              <div className="min-w-0">
                <div className="flex items-center gap-1.5 text-sm font-medium">
                  <Icon className="size-4" aria-hidden />
                  {title}
                </div>
                <p className="text-xs text-muted-foreground">{system ? t("interview.audioCheck.systemDescription") : t("interview.audioCheck.microphoneDescription")}</p>
              </div>
              <Button type="button" size="sm" variant={test.running ? "secondary" : "default"} onClick={() => check.toggle(source, deviceId)}>
                {test.running ? t("interview.audioCheck.stopTest") : t("interview.audioCheck.startTest")}
              </Button>
            </div>
            {onDeviceChange && (
              <select
                aria-label={system ? t("interview.audioCheck.systemDevice") : t("interview.audioCheck.microphoneDevice")}
                className="h-9 w-full rounded-md border border-input bg-transparent px-2 text-sm"
                value={isDefault(deviceId) ? defaultDeviceValue : deviceId}
                onChange={(event) => onDeviceChange(event.target.value === defaultDeviceValue ? undefined : event.target.value)}
              >
                {options.map((option) => (
                  <option key={option.value} value={option.value} disabled={option.disabled}>
                    {option.label}
                  </option>
                ))}
              </select>
            )}
            <div className="flex items-center gap-2">
              <LevelBar level={test.level} name={title} className="flex-1" barClassName="h-2" />
              <StatusMark status={test.status} running={test.running} />
            </div>
            {test.message && (
              <p data-slot="audio-check-message" className={mergeClassNames("text-xs", test.status === "failed" ? "text-amber-600 dark:text-amber-400" : "text-muted-foreground")}>
                {test.message}
              </p>
            )}
          </div>
        );
      })}
    </section>
  );
}

function StatusMark({ status, running }: { status: AudioCheckStatus; running: boolean }) {
  const { t } = useTranslation();
  if (status === "passed")
    return (
      <span data-slot="audio-check-status" className="flex shrink-0 items-center gap-1 text-xs text-emerald-600 dark:text-emerald-400">
        <CheckCircle2 className="size-3.5" aria-hidden />
        {t("interview.audioCheck.passed")}
      </span>
    );
  if (status === "failed")
    return (
      <span data-slot="audio-check-status" className="flex shrink-0 items-center gap-1 text-xs text-amber-600 dark:text-amber-400">
        <TriangleAlert className="size-3.5" aria-hidden />
        {t("interview.audioCheck.failed")}
      </span>
    );
  if (status === "checking" && running)
    return (
      <span data-slot="audio-check-status" className="flex shrink-0 items-center gap-1 text-xs text-muted-foreground">
        <Loader2 className="size-3.5 animate-spin" aria-hidden />
        {t("interview.audioCheck.checking")}
      </span>
    );
  return null;
}
