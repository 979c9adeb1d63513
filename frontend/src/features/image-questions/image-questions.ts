/**
 * Image questions of the live session page, in plain TypeScript: screenshot
 * requests (with the 1 s re-entry guard and the pending capture), the
 * screenshots arriving through "screenshot-captured", their upload and their
 * image question, multi-image collection, periodic screenshots and remote
 * screenshot commands. The page feeds it the record's state and renders
 * `getSnapshot()`; `useImageQuestions` is the thin React adapter.
 */
import { extractErrorCode } from "@/features/answers/answer-events";
import type { AnswerStreamTransport } from "@/features/answers/answer-stream";
import type { MessageListApply, StreamPatch } from "@/features/answers/stream-patch";
import type { SpokenTextLog } from "@/features/questions/spoken-echo";
import { i18n, type UiTextKey } from "@/i18n";
import { SnapshotStore } from "@/lib/snapshot-store";
import { MessageRole } from "@/services/service-enums";
import { displayErrorMessage } from "@/services/error-messages";
import {
  isWithinToggleCooldown,
  readAutoScreenshotInterval,
  clampAutoScreenshotInterval,
  startNativeAutoScreenshot,
  stopNativeAutoScreenshot,
  type InvokeFn,
} from "./auto-screenshot";
import { multiImageState, nonNegativeInt } from "./multi-image-state";
import { parseRemoteScreenshotCommand, rememberCommandId } from "@/services/sync/sync-messages";
import { createMultiImageCard, createScreenshotCard, randomCardId } from "./screenshot-card";
import { ImageReadAloud, type ReadAloudClient } from "./image-read-aloud";
import { createScreenshotGate, type ScreenshotGate } from "./screenshot-gate";
import { reportUploadedImage, uploadScreenshot } from "./upload";
import { allToolsOff, buildVisionRequestBody, runVisionStream, type VisionStreamResult, type VisionToolSwitches } from "./vision-stream";

export type ScreenshotMode = "fullscreen";

export const screenshotReentryMs = 1000;
export const multiImageToggleCooldownMs = 800;
/** How long a pending capture waits for its image after the capture command resolved. */
export const pendingCaptureGraceMs = 5000;

export type ImageNoticeKind = "success" | "info" | "warning" | "error";
export interface ImageNotice {
  kind: ImageNoticeKind;
  /** The text to show, already in the interface language. */
  text: string;
}

export interface TripleClickPageStatus {
  enabled: boolean;
  monitoring: boolean;
  phase: string;
  message: string | null;
}

export interface ImageQuestionsSnapshot {
  pendingCapture: ScreenshotMode | null;
  multiImageMode: boolean;
  imageCount: number;
  uploadingCount: number;
  autoScreenshotRunning: boolean;
  autoScreenshotIntervalSeconds: number;
  /** The "screenshot-captured" listener is in place. */
  listenerReady: boolean;
  tripleClick: TripleClickPageStatus;
}

export interface ImageQuestionsDependencies {
  recordId: number;
  apply: MessageListApply;
  queueStreamPatch(id: string, patch: StreamPatch, immediate?: boolean): void;
  notify?: (notice: ImageNotice) => void;
  /** The host's command call (the page passes the bridge's `invoke`). */
  invoke: InvokeFn;
  switches?: () => VisionToolSwitches;
  readAloud?: () => boolean;
  speech?: () => ReadAloudClient | null;
  /** The page's log of what the program reads aloud (question detection reads it). */
  spoken?: SpokenTextLog;
  upload?: (blob: Blob, signal: AbortSignal) => Promise<string>;
  reportImage?: (imageUrl: string, recordId: number, signal: AbortSignal) => Promise<void>;
  visionTransport?: AnswerStreamTransport;
  createObjectUrl?: (blob: Blob) => string;
  revokeObjectUrl?: (url: string) => void;
  isOnline?: () => boolean;
  now?: () => number;
  log?: (message: string, ...details: unknown[]) => void;
  storage?: Pick<Storage, "getItem"> | null;
}

const t = (key: UiTextKey, options?: Record<string, unknown>): string => i18n.t(key, options as never) as unknown as string;

export class ImageQuestions {
  private readonly deps: ImageQuestionsDependencies;
  private readonly gate: ScreenshotGate;
  private readonly store: SnapshotStore<ImageQuestionsSnapshot>;

  private pendingCapture: ScreenshotMode | null = null;
  private pendingTimer: ReturnType<typeof setTimeout> | null = null;
  private reentryGuard = false;
  private reentryTimer: ReturnType<typeof setTimeout> | null = null;

  private multiImageMode = false;
  private collected: string[] = [];
  /** Uploaded address → the page's own object address of the same screenshot. */
  private readonly localAddressOf = new Map<string, string>();
  private uploadingCount = 0;
  private multiCooldown = false;
  private multiCooldownTimer: ReturnType<typeof setTimeout> | null = null;

  private autoRunning = false;
  private autoAllowed = false;
  private autoInterval: number;
  private lastAutoToggleAt = 0;

  private readonly objectUrls: string[] = [];
  private readonly handledCommands = new Set<string>();
  private currentRequest: AbortController | null = null;
  private readonly readAloud: ImageReadAloud;

  private listenerReady = false;
  private tripleClick: TripleClickPageStatus = { enabled: false, monitoring: false, phase: "permission-granted", message: null };
  private tripleClickStarted = false;

  constructor(deps: ImageQuestionsDependencies) {
    this.deps = deps;
    this.gate = createScreenshotGate(deps.recordId);
    this.readAloud = new ImageReadAloud({
      readAloud: () => this.deps.readAloud?.() === true,
      speech: () => this.deps.speech?.() ?? null,
      log: (message, ...details) => this.log(message, ...details),
      interrupted: () => this.notify("warning", t("interview.readAloudInterrupted")),
      spoken: deps.spoken,
    });
    this.autoInterval = readAutoScreenshotInterval(deps.storage === undefined ? undefined : deps.storage);
    this.store = new SnapshotStore(this.buildSnapshot());
  }

  // -- observation --
  readonly subscribe: SnapshotStore<ImageQuestionsSnapshot>["subscribe"] = (listener) => this.store.subscribe(listener);
  readonly getSnapshot = (): ImageQuestionsSnapshot => this.store.getSnapshot();
  private changed(): void {
    this.store.set(this.buildSnapshot());
  }
  private buildSnapshot(): ImageQuestionsSnapshot {
    return {
      pendingCapture: this.pendingCapture,
      multiImageMode: this.multiImageMode,
      imageCount: this.collected.length,
      uploadingCount: this.uploadingCount,
      autoScreenshotRunning: this.autoRunning,
      autoScreenshotIntervalSeconds: this.autoInterval,
      listenerReady: this.listenerReady,
      tripleClick: this.tripleClick,
    };
  }

  private log(message: string, ...details: unknown[]): void {
    (this.deps.log ?? ((m: string, ...rest: unknown[]) => console.warn(m, ...rest)))(message, ...details);
  }
  private notify(kind: ImageNoticeKind, text: string): void {
    this.deps.notify?.({ kind, text });
  }
  private switches(): VisionToolSwitches {
    return this.deps.switches?.() ?? allToolsOff;
  }
  /** A monotonic clock: a change of the wall clock neither blocks nor repeats a toggle. */
  private now(): number {
    return this.deps.now ? this.deps.now() : performance.now();
  }

  // -- the gate --
  get gateActive(): boolean {
    return this.gate.active;
  }

  /** Open exactly while the record is in progress (and not being finished). */
  setGateActive(active: boolean): void {
    if (this.gate.active === active) return;
    this.gate.setActive(active);
    if (!active) {
      // Nothing of this record is handled any more, so no capture stays pending.
      this.clearPendingCapture();
      this.uploadingCount = 0;
    }
    this.changed();
  }

  // -- capture requests --
  /** Asks the host for a screenshot; false when refused (within 1 s of the last request or while one is pending). */
  requestScreenshot(mode: ScreenshotMode = "fullscreen"): boolean {
    if (this.reentryGuard || this.pendingCapture !== null) return false;
    this.reentryGuard = true;
    this.reentryTimer = setTimeout(() => {
      this.reentryGuard = false;
      this.reentryTimer = null;
    }, screenshotReentryMs);
    void this.capture(mode);
    return true;
  }

  private async capture(mode: ScreenshotMode): Promise<void> {
    this.setPendingCapture(mode);
    const request = this.pendingCapture;
    try {
      if (mode === "fullscreen") await this.deps.invoke("capture_fullscreen");
      // The host sends the image before it replies; should none have come,
      // the capture stops being pending a little later rather than never.
      if (this.pendingCapture === request && request !== null) {
        this.clearPendingTimer();
        this.pendingTimer = setTimeout(() => {
          this.pendingTimer = null;
          this.clearPendingCapture();
        }, pendingCaptureGraceMs);
      }
    } catch (error) {
      this.log(t("interview.detail.screenshotFailed"), error);
      this.clearPendingCapture();
    }
  }

  private setPendingCapture(mode: ScreenshotMode): void {
    this.clearPendingTimer();
    this.pendingCapture = mode;
    this.changed();
  }
  private clearPendingTimer(): void {
    if (this.pendingTimer !== null) clearTimeout(this.pendingTimer);
    this.pendingTimer = null;
  }
  private clearPendingCapture(): void {
    this.clearPendingTimer();
    if (this.pendingCapture === null) return;
    this.pendingCapture = null;
    this.changed();
  }

  /** A relayed sync message; the screenshot branch of the host's command handler. True when it was a screenshot command. */
  handleRemoteCommand(message: unknown): boolean {
    const command = parseRemoteScreenshotCommand(message);
    if (!command) return false;
    if (!rememberCommandId(this.handledCommands, command.command_id)) return true;
    if (this.requestScreenshot("fullscreen")) this.notify("info", t("interfaceText.remoteScreenshotReceived"));
    else this.notify("warning", t("interfaceText.screenshotBusy"));
    return true;
  }

  // -- screenshots --
  /** One "screenshot-captured" image (its `image_data`). */
  async handleScreenshotImage(bytes: ArrayLike<number> | Uint8Array): Promise<void> {
    const gate = this.gate;
    const signal = gate.acquire();
    if (!signal) {
      // Dropped: the record is not in progress. The capture is not pending any more either.
      this.clearPendingCapture();
      return;
    }
    const data = bytes instanceof Uint8Array ? bytes : Uint8Array.from(bytes as ArrayLike<number>);
    const blob = new Blob([data as Uint8Array<ArrayBuffer>], { type: "image/jpeg" });
    const localAddress = (this.deps.createObjectUrl ?? ((b: Blob) => URL.createObjectURL(b)))(blob);
    this.objectUrls.push(localAddress);

    const multi = this.multiImageMode;
    let counted = false;
    if (multi) {
      this.uploadingCount += 1;
      counted = true;
    }
    const card = createScreenshotCard([localAddress], { role: multi ? MessageRole.MessageRoleCandidate : MessageRole.MessageRoleInterviewer, isAnswerEnd: multi, stage: "uploading" });
    this.deps.apply((list) => [card, ...list]);
    this.clearPendingCapture();
    this.deps.queueStreamPatch(card.messageId, { visionProgressStage: "uploading" }, true);
    this.changed();

    try {
      const imageUrl = await (this.deps.upload ?? uploadScreenshot)(blob, signal);
      if (signal.aborted) return;
      if (multi) {
        this.collected = [...this.collected, imageUrl];
        this.localAddressOf.set(imageUrl, localAddress);
        this.changed();
        (this.deps.reportImage ?? reportUploadedImage)(imageUrl, this.deps.recordId, signal).catch((error: unknown) => {
          if (!signal.aborted) this.log("Failed to report a collected image", error);
        });
        return;
      }
      this.deps.queueStreamPatch(card.messageId, { visionProgressStage: "aiThinking" }, true);
      await this.sendVisionRequest([imageUrl], this.switches().deepThink, { messageId: card.messageId });
    } catch (error) {
      if (signal.aborted) return;
      const base = t("interview.errors.imageUploadFailed");
      const detail = displayErrorMessage(error);
      const message = detail ? `${base}: ${detail}` : base;
      this.log(message, error, { online: (this.deps.isOnline ?? (() => navigator.onLine))() });
      const code = extractErrorCode(error);
      this.deps.queueStreamPatch(card.messageId, { answerError: message, ...(code !== null ? { answerErrorCode: code } : {}), isAnswerEnd: true }, true);
      this.notify("error", message);
      this.clearPendingCapture();
    } finally {
      if (counted && this.gate === gate && gate.acquire() === signal) {
        this.uploadingCount = nonNegativeInt(this.uploadingCount - 1);
        this.changed();
      }
    }
  }

  // -- multi-image mode --
  /** The multi-image button and shortcut: acts at most once per 800 ms. */
  toggleMultiImageWithCooldown(): void {
    if (this.multiCooldown) return;
    this.multiCooldown = true;
    this.multiCooldownTimer = setTimeout(() => {
      this.multiCooldown = false;
      this.multiCooldownTimer = null;
    }, multiImageToggleCooldownMs);
    this.toggleMultiImageMode();
  }

  toggleMultiImageMode(): void {
    if (this.autoRunning) {
      this.notify("warning", t("interview.autoScreenshotMultiImageConflict"));
      return;
    }
    if (this.multiImageMode) {
      this.submitMultiImage();
      return;
    }
    this.collected = [];
    this.multiImageMode = true;
    this.changed();
    this.notify("success", t("interview.multiImageStarted"));
  }

  submitMultiImage(): void {
    const images = [...this.collected];
    const state = multiImageState({ imageCount: images.length, uploadingCount: this.uploadingCount });
    if (state.type === "uploading") {
      this.notify("warning", t("interview.multiImageUploadingWait", { count: this.uploadingCount }));
      return;
    }
    this.multiImageMode = false;
    this.collected = [];
    this.changed();
    if (state.type === "empty") {
      this.notify("info", t("interview.multiImageEmptyExit"));
      return;
    }
    // The card shows the page's own copy of each screenshot where it has one.
    const display = images.map((url) => this.localAddressOf.get(url) ?? url);
    void this.sendVisionRequest(images, this.switches().deepThink, { displayImageUrls: display });
  }

  // -- the image question --
  /** Asks one question about the images and streams the answer into its card. Never rejects. */
  async sendVisionRequest(
    imageUrls: readonly string[],
    deepThink: boolean,
    options: { messageId?: string; displayImageUrls?: readonly string[] } = {},
  ): Promise<VisionStreamResult | null> {
    const gateSignal = this.gate.acquire();
    if (!gateSignal) return null;
    const controller = new AbortController();
    const abort = () => controller.abort();
    gateSignal.addEventListener("abort", abort, { once: true });
    try {
      // A new request silences an earlier answer; only this one may speak from now on.
      const speech = await this.readAloud.beginAnswer();
      if (gateSignal.aborted) return null;

      let cardId = options.messageId;
      if (cardId) {
        this.deps.queueStreamPatch(cardId, { visionProgressStage: "aiThinking" }, true);
      } else {
        const card =
          imageUrls.length === 1
            ? createScreenshotCard(options.displayImageUrls ?? imageUrls, { role: MessageRole.MessageRoleInterviewer, isAnswerEnd: false, stage: "aiThinking", id: randomCardId() })
            : createMultiImageCard();
        cardId = card.messageId;
        this.deps.apply((list) => [card, ...list]);
      }

      this.currentRequest = controller;
      const switches = { ...this.switches(), deepThink };
      return await runVisionStream({
        cardId,
        body: buildVisionRequestBody(this.deps.recordId, imageUrls, switches),
        controller,
        gateSignal,
        queueStreamPatch: this.deps.queueStreamPatch,
        ...(this.deps.visionTransport ? { transport: this.deps.visionTransport } : {}),
        log: (message, ...details) => this.log(message, ...details),
        speech,
      }).then((result) => {
        if (result.kind === "failed") this.log(t("interfaceText.analysisStopped"));
        return result;
      });
    } finally {
      gateSignal.removeEventListener("abort", abort);
      if (this.currentRequest === controller) this.currentRequest = null;
    }
  }

  /** Finish and unmount: the running image request and the pending read-aloud finish stop. */
  abortImageRequest(): void {
    this.currentRequest?.abort();
    this.currentRequest = null;
    this.readAloud.cancelFinish();
  }

  // -- periodic screenshots --
  /** Whether the series may run now (written test in progress in the desktop host, wide layout). */
  setAutoScreenshotAllowed(allowed: boolean): void {
    if (this.autoAllowed === allowed) return;
    this.autoAllowed = allowed;
    if (!allowed && this.autoRunning) this.stopAutoScreenshot(false);
  }

  /** The auto-screenshot switch and shortcut. */
  toggleAutoScreenshot(): void {
    const now = this.now();
    if (isWithinToggleCooldown(now, this.lastAutoToggleAt)) return;
    this.lastAutoToggleAt = now;
    if (this.autoRunning) {
      this.stopAutoScreenshot(true);
      return;
    }
    if (!this.autoAllowed) return;
    if (this.multiImageMode) {
      this.notify("warning", t("interview.autoScreenshotMultiImageConflict"));
      return;
    }
    this.autoRunning = true;
    this.changed();
    this.notify("success", t("interview.autoScreenshotStarted", { interval: this.autoInterval }));
    this.startSeries();
  }

  private startSeries(): void {
    startNativeAutoScreenshot(this.deps.invoke, this.autoInterval).catch((error: unknown) => {
      this.log("Periodic screenshots could not start", error);
      if (!this.autoRunning) return;
      this.autoRunning = false;
      this.changed();
      this.notify("error", t("interview.detail.screenshotFailed"));
    });
  }

  stopAutoScreenshot(withNotice: boolean): void {
    const wasRunning = this.autoRunning;
    this.autoRunning = false;
    if (wasRunning) this.changed();
    stopNativeAutoScreenshot(this.deps.invoke).catch((error: unknown) => this.log("Periodic screenshots could not stop", error));
    if (withNotice) this.notify("info", t("interview.autoScreenshotStopped"));
  }

  /** The interval setting changed: adopted, and a running series restarts with it. */
  setAutoScreenshotInterval(seconds: unknown): void {
    this.autoInterval = seconds === undefined ? readAutoScreenshotInterval(this.deps.storage === undefined ? undefined : this.deps.storage) : clampAutoScreenshotInterval(seconds);
    this.changed();
    if (this.autoRunning) this.startSeries();
  }

  // -- host listener and triple-click monitoring --
  setListenerReady(ready: boolean): void {
    if (this.listenerReady === ready) return;
    this.listenerReady = ready;
    this.changed();
  }

  /**
   * The region's corners are marked outside this window: taking the first
   * corner is told at once (the toolbar also shows it until the second one).
   */
  setTripleClickStatus(status: TripleClickPageStatus): void {
    const firstCorner = status.phase === "waiting-second-point" && this.tripleClick.phase !== "waiting-second-point";
    this.tripleClick = status;
    this.changed();
    if (firstCorner) this.notify("info", t("interview.tripleClick.firstCornerSet"));
  }

  /** Once per page while a record runs in the desktop host. */
  startTripleClickMonitoring(): void {
    if (this.tripleClickStarted) return;
    this.tripleClickStarted = true;
    this.deps.invoke("start_triple_click_monitoring").catch((error: unknown) => {
      this.log("Triple-click monitoring could not start", error);
      this.setTripleClickStatus({ enabled: false, monitoring: false, phase: "error", message: error instanceof Error ? error.message : String(error) });
    });
  }

  stopTripleClickMonitoring(): void {
    if (!this.tripleClickStarted) return;
    this.tripleClickStarted = false;
    this.deps.invoke("stop_triple_click_monitoring").catch((error: unknown) => this.log("Triple-click monitoring could not stop", error));
  }

  // -- end of the record and of the page --
  /** The record ended (finished here or elsewhere): nothing of the image flow keeps running. */
  onRecordEnded(): void {
    this.abortImageRequest();
    if (this.autoRunning) this.stopAutoScreenshot(false);
    this.multiImageMode = false;
    this.collected = [];
    this.changed();
  }

  /** The page is left. */
  leavePage(): void {
    this.setGateActive(false);
    this.abortImageRequest();
    if (this.autoRunning) this.stopAutoScreenshot(false);
    this.multiImageMode = false;
    this.collected = [];
    this.uploadingCount = 0;
    this.localAddressOf.clear();
    for (const timer of [this.reentryTimer, this.multiCooldownTimer]) if (timer !== null) clearTimeout(timer);
    this.reentryTimer = this.multiCooldownTimer = null;
    this.reentryGuard = this.multiCooldown = false;
    this.clearPendingCapture();
    const revoke = this.deps.revokeObjectUrl ?? ((url: string) => URL.revokeObjectURL(url));
    for (const url of this.objectUrls.splice(0)) revoke(url);
    this.readAloud.silence();
    this.stopTripleClickMonitoring();
    this.changed();
  }
}
