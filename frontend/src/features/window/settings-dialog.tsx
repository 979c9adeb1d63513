/**
 * The settings dialog of the sidebar footer: language, appearance and answer
 * text size everywhere; in the desktop host also the window's transparency,
 * always on top, hiding from screen sharing, hiding the icons, the speaking
 * speed and the screenshot interval, with the program's version below.
 */
import { MoonIcon, SunIcon } from "lucide-react";
import { useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { LanguageSwitcher } from "@/components/language-switcher";
import { useAppTheme } from "@/components/theme/app-theme-provider";
import { Button, Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle, Label, mergeClassNames, RadioGroup, RadioGroupItem, Slider, Switch } from "@/components/ui";
import { clampAutoScreenshotInterval, readAutoScreenshotInterval, saveAutoScreenshotInterval } from "@/features/image-questions/auto-screenshot";
// The speed helpers alone: the read-aloud client and player stay out of the start-up script.
import { maxTtsSpeed, minTtsSpeed, readTtsSpeed, saveTtsSpeed } from "@/services/tts/tts-speed";
import { uiKey } from "@/i18n";
import type { AppTheme } from "@/startup/theme";
import { defaultContentFontSize, maxContentFontSize, minContentFontSize, readContentFontSize, saveContentFontSize } from "./content-font-size";
import { useOpacity } from "./opacity-context";
import type { ContentProtectionStatus } from "./window-status";

export interface SettingsDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** Inside the desktop host: the window rows and the version line. */
  desktop: boolean;
  appVersion: string | null;
  /** The always-on-top switch: its value, null until the first read succeeded. */
  alwaysOnTop: boolean | null;
  alwaysOnTopBusy: boolean;
  onAlwaysOnTopChange: (enabled: boolean) => void;
  /** The window-controls error line (always on top), shown when present. */
  controlsError: string | null;
  screenShareProtectionStatus?: ContentProtectionStatus | null;
  screenShareProtectionPending?: boolean;
  onScreenShareHiddenChange?: (enabled: boolean) => void;
  skipTaskbar: boolean;
  onSkipTaskbarChange: (hide: boolean) => void;
  /** The display text of the combination that shows or hides the main window. */
  recoveryShortcut: string;
  /** The shortcut section, shown last. */
  shortcuts?: ReactNode;
}

const THEMES = [
  { theme: "light", key: uiKey("window.lightTheme"), Icon: SunIcon },
  { theme: "dark", key: uiKey("window.darkTheme"), Icon: MoonIcon },
] as const satisfies readonly { theme: AppTheme; key: string; Icon: unknown }[];

function Row({ title, description, htmlFor, control, children, slot }: { title: string; description?: ReactNode; htmlFor?: string; control?: ReactNode; children?: ReactNode; slot: string }) {
  return (
    <section data-slot={slot} className="grid gap-3 rounded-lg border p-3">
      <div className="flex items-start justify-between gap-3">
        <div className="grid min-w-0 gap-1">
          <Label htmlFor={htmlFor} className="font-medium">
            {title}
          </Label>
          {description && <div className="text-xs text-muted-foreground">{description}</div>}
        </div>
        {control}
      </div>
      {children}
    </section>
  );
}

/** The value a slider shows, as plain text beside its title. */
function Value({ children }: { children: ReactNode }) {
  return <span className="shrink-0 text-sm font-medium tabular-nums">{children}</span>;
}

export function SettingsDialog(props: SettingsDialogProps) {
  return (
    <Dialog open={props.open} onOpenChange={props.onOpenChange}>
      {/* The content mounts with each opening, so it reads the stored values afresh (the record pages' text-size buttons change them too). */}
      {props.open && <SettingsContent {...props} />}
    </Dialog>
  );
}

function SettingsContent(props: SettingsDialogProps) {
  const { t } = useTranslation();
  const { theme, setTheme } = useAppTheme();
  const { opacityPercent, setOpacityPercent, translucency } = useOpacity();
  // As the screen-share row says that hiding is unsupported: where nothing
  // shows through the window, the slider says so and waits.
  const translucencyUnavailable = translucency === "unavailable";
  const [fontSize, setFontSize] = useState(() => readContentFontSize());
  const [ttsSpeed, setTtsSpeed] = useState(() => readTtsSpeed());
  const [interval, setIntervalSeconds] = useState(() => readAutoScreenshotInterval());

  const status = props.screenShareProtectionStatus ?? null;
  const unsupported = status !== null && !status.supported;
  const screenShareDescription = unsupported ? (
    t("window.screenShareHiddenUnsupportedDescription")
  ) : status?.reason ? (
    <span className="text-amber-600 dark:text-amber-400">{t("window.screenShareHiddenFailedDescription")}</span>
  ) : (
    t("window.screenShareHiddenDescription")
  );
  const opacitySuffix = opacityPercent === 10 ? ` · ${t("window.opacityNearTransparent")}` : opacityPercent === 100 ? ` · ${t("window.opacityOpaque")}` : "";

  return (
    <DialogContent data-slot="settings-dialog" className="sm:max-w-[560px]" overlayClassName="bg-black/20 backdrop-blur-[2px]">
      <DialogHeader>
        <DialogTitle>{t("window.settings")}</DialogTitle>
        <DialogDescription className="sr-only">{t("window.settingsDescription")}</DialogDescription>
      </DialogHeader>
      <div className="-mx-1 grid max-h-[70vh] gap-3 overflow-y-auto px-1">
        <Row slot="settings-language" title={t("common.language")}>
          <LanguageSwitcher inline />
        </Row>

        <Row slot="settings-appearance" title={t("window.appearance")} description={t("window.appearanceDescription")}>
          <RadioGroup aria-label={t("window.appearance")} className="grid grid-cols-2 gap-2" value={theme} onValueChange={(value) => setTheme(value as AppTheme)}>
            {THEMES.map(({ theme: choice, key, Icon }) => (
              <RadioGroupItem key={choice} asChild value={choice}>
                <Button type="button" size="sm" variant={theme === choice ? "default" : "outline"}>
                  <Icon aria-hidden="true" />
                  {t(key)}
                </Button>
              </RadioGroupItem>
            ))}
          </RadioGroup>
        </Row>

        <Row
          slot="settings-font-size"
          title={t("window.copilotContentFontSize")}
          description={t("window.copilotContentFontSizeDescription")}
          control={
            <Value>
              {fontSize}px{fontSize === defaultContentFontSize ? ` ${t("window.copilotContentFontSizeDefault")}` : ""}
            </Value>
          }
        >
          <Slider
            aria-label={t("window.copilotContentFontSize")}
            min={minContentFontSize}
            max={maxContentFontSize}
            step={1}
            value={[fontSize]}
            onValueChange={([value]) => setFontSize(saveContentFontSize(value))}
          />
        </Row>

        {props.desktop && (
          <>
            <Row
              slot="settings-transparency"
              title={t("window.transparency")}
              description={
                translucencyUnavailable ? (
                  <span data-slot="settings-transparency-unavailable">{t("window.transparencyUnavailableDescription")}</span>
                ) : (
                  t("window.transparencyDescription")
                )
              }
              control={
                <Value>
                  {opacityPercent}%{opacitySuffix}
                </Value>
              }
            >
              <Slider
                aria-label={t("window.transparency")}
                min={10}
                max={100}
                step={10}
                value={[opacityPercent]}
                disabled={translucencyUnavailable}
                onValueChange={([value]) => setOpacityPercent(value ?? 100)}
              />
              <div className="flex justify-between text-xs text-muted-foreground">
                <span>{t("window.moreTransparent")}</span>
                <span>{t("window.moreOpaque")}</span>
              </div>
            </Row>

            <Row
              slot="settings-always-on-top"
              title={t("window.alwaysOnTop")}
              htmlFor="settings-always-on-top"
              description={t("window.alwaysOnTopDescription")}
              control={
                <Switch
                  id="settings-always-on-top"
                  checked={props.alwaysOnTop ?? false}
                  disabled={props.alwaysOnTop === null || props.alwaysOnTopBusy}
                  onCheckedChange={props.onAlwaysOnTopChange}
                />
              }
            />

            <Row
              slot="settings-screen-share"
              title={t("window.screenShareHidden")}
              htmlFor="settings-screen-share"
              description={screenShareDescription}
              control={
                <Switch
                  id="settings-screen-share"
                  checked={status?.effective ?? false}
                  disabled={!status || unsupported || props.screenShareProtectionPending === true || !props.onScreenShareHiddenChange}
                  onCheckedChange={(enabled) => props.onScreenShareHiddenChange?.(enabled)}
                />
              }
            />

            <Row
              slot="settings-hide-taskbar"
              title={t("window.hideTaskbar")}
              htmlFor="settings-hide-taskbar"
              description={
                <>
                  {t("window.hideTaskbarDescription")}
                  <br />
                  {t("window.recoveryShortcutHint", { shortcut: props.recoveryShortcut })}
                </>
              }
              control={<Switch id="settings-hide-taskbar" checked={props.skipTaskbar} onCheckedChange={props.onSkipTaskbarChange} />}
            />

            <Row slot="settings-tts-speed" title={t("window.ttsSpeed")} description={t("window.ttsSpeedDescription")} control={<Value>{ttsSpeed.toFixed(1)}x</Value>}>
              <Slider
                aria-label={t("window.ttsSpeed")}
                min={minTtsSpeed}
                max={maxTtsSpeed}
                step={0.1}
                value={[ttsSpeed]}
                onValueChange={([value]) => setTtsSpeed(saveTtsSpeed(value ?? 1))}
              />
            </Row>

            <Row
              slot="settings-screenshot-interval"
              title={t("window.autoScreenshotInterval")}
              description={t("window.autoScreenshotIntervalDescription")}
              control={<Value>{interval}s</Value>}
            >
              <Slider
                aria-label={t("window.autoScreenshotInterval")}
                min={10}
                max={60}
                step={1}
                value={[interval]}
                onValueChange={([value]) => setIntervalSeconds(saveAutoScreenshotInterval(clampAutoScreenshotInterval(value)))}
              />
            </Row>

            {props.controlsError && (
              <p role="alert" data-slot="settings-error" className="text-sm text-amber-600 dark:text-amber-400">
                {props.controlsError}
              </p>
            )}
          </>
        )}

        {props.shortcuts}
      </div>
      {props.desktop && props.appVersion && (
        <p data-slot="settings-version" className={mergeClassNames("text-center text-xs text-muted-foreground")}>
          {t("window.currentVersion")} v{props.appVersion}
        </p>
      )}
    </DialogContent>
  );
}
