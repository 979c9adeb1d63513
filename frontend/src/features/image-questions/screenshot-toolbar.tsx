/**
 * The session page's screenshot toolbar (desktop host, wide layout, record in
 * progress): the full-screenshot button, the multi-image button with its
 * badge and hint, for written tests the auto-screenshot switch, and while a
 * region is being marked by triple clicks, which corner it waits for.
 */
import { Camera, Images, Loader2, MousePointerClick } from "lucide-react";
import { useTranslation } from "react-i18next";
import { Badge, Button, Label, Switch, Tooltip, TooltipContent, TooltipTrigger } from "@/components/ui";
import type { ImageQuestionsApi } from "./use-image-questions";
import { multiImageState } from "./multi-image-state";

export interface ScreenshotToolbarProps {
  api: ImageQuestionsApi;
  /** The page's controls are locked (finishing, for example). */
  locked?: boolean;
  /** The accelerator of the multi-image shortcut, shown in the hint. */
  multiImageShortcut?: string;
}

export function ScreenshotToolbar({ api, locked = false, multiImageShortcut = "" }: ScreenshotToolbarProps) {
  const { t } = useTranslation();
  const { controller, snapshot } = api;
  if (!api.showToolbar) return null;
  const capturing = snapshot.pendingCapture !== null;
  const state = multiImageState({ imageCount: snapshot.imageCount, uploadingCount: snapshot.uploadingCount });
  const multiLabel = !snapshot.multiImageMode
    ? t("interview.multiImageQuestion")
    : state.type === "uploading"
      ? t("interview.multiImageUploadingButton")
      : state.type === "ready"
        ? t("interview.multiImageCompleteAndAsk")
        : t("interview.multiImageExit");
  const hint =
    state.type === "uploading"
      ? t("interview.multiImageUploadingHint", { count: snapshot.uploadingCount })
      : t("interview.multiImageCollectingHint", { shortcut: multiImageShortcut });
  const multiButton = (
    <Button
      type="button"
      variant={snapshot.multiImageMode ? "default" : "outline"}
      data-slot="multi-image-button"
      data-mode={snapshot.multiImageMode ? "on" : "off"}
      data-state-type={state.type}
      disabled={locked || capturing || snapshot.autoScreenshotRunning}
      onClick={() => controller.toggleMultiImageWithCooldown()}
    >
      {state.type === "uploading" && snapshot.multiImageMode ? <Loader2 className="size-4 animate-spin" aria-hidden /> : <Images className="size-4" aria-hidden />}
      {multiLabel}
      {snapshot.multiImageMode ? (
        <Badge variant="secondary" data-slot="multi-image-count">
          {t("interview.multiImageCountBadge", { count: snapshot.imageCount })}
        </Badge>
      ) : null}
    </Button>
  );

  return (
    <div
      data-slot="screenshot-toolbar"
      data-listener-ready={snapshot.listenerReady}
      data-triple-click-phase={snapshot.tripleClick.phase}
      className="flex flex-wrap items-center gap-2 rounded-lg border border-border bg-card p-2"
    >
      <Button
        type="button"
        variant="outline"
        data-slot="full-screenshot-button"
        disabled={locked || capturing}
        onClick={() => void controller.requestScreenshot("fullscreen")}
      >
        {capturing ? <Loader2 className="size-4 animate-spin" aria-hidden /> : <Camera className="size-4" aria-hidden />}
        {capturing ? t("interview.shortcutGuide.status.capturing") : t("interview.fullScreenshot")}
      </Button>
      {snapshot.multiImageMode ? (
        <Tooltip>
          <TooltipTrigger asChild>
            <span className="inline-flex">{multiButton}</span>
          </TooltipTrigger>
          <TooltipContent>{hint}</TooltipContent>
        </Tooltip>
      ) : (
        multiButton
      )}
      {snapshot.tripleClick.phase === "waiting-second-point" || snapshot.tripleClick.phase === "capturing" ? (
        <Badge variant="secondary" role="status" data-slot="triple-click-status" data-phase={snapshot.tripleClick.phase}>
          {snapshot.tripleClick.phase === "capturing" ? <Loader2 className="size-3 animate-spin" aria-hidden /> : <MousePointerClick className="size-3" aria-hidden />}
          {snapshot.tripleClick.phase === "capturing" ? t("interview.tripleClick.capturingRegion") : t("interview.tripleClick.firstCornerSet")}
        </Badge>
      ) : null}
      {api.showAutoScreenshot ? (
        <div className="ml-auto flex items-center gap-2">
          <Switch
            id="auto-screenshot-switch"
            data-slot="auto-screenshot-switch"
            checked={snapshot.autoScreenshotRunning}
            disabled={locked}
            onCheckedChange={() => controller.toggleAutoScreenshot()}
          />
          <Label htmlFor="auto-screenshot-switch">{t("interview.autoScreenshotToggle")}</Label>
        </div>
      ) : null}
    </div>
  );
}
