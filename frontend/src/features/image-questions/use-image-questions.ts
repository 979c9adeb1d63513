/**
 * The session page's adapter over `ImageQuestions`: one instance per page,
 * the gate kept open exactly while the record is in progress (and not being
 * finished), the "screenshot-captured" listener and triple-click monitoring
 * while a record runs in the desktop host, the interval setting's window
 * event, notices as toasts, and everything stopped when the page is left.
 */
import { useEffect, useRef, useState, useSyncExternalStore } from "react";
import { toast } from "sonner";
import type { StreamPatch, MessageListApply } from "@/features/answers/stream-patch";
import type { SpokenTextLog } from "@/features/questions/spoken-echo";
import { RecordStatus } from "@/services/service-enums";
import { invoke, isDesktopRuntime, listen } from "@/native";
import { autoScreenshotIntervalChangedEvent, shouldUseNativeAutoScreenshot } from "./auto-screenshot";
import { ImageQuestions, type ImageNotice, type ImageQuestionsSnapshot, type TripleClickPageStatus } from "./image-questions";
import type { ReadAloudClient } from "./image-read-aloud";
import { subscribeUntilDisposed } from "./screenshot-gate";
import { allToolsOff, type VisionToolSwitches } from "./vision-stream";

export interface UseImageQuestionsOptions {
  recordId: number;
  /** The record's status as the page shows it (the locally finished override included). */
  status: number | null | undefined;
  /** The end button's finish is running: the gate closes at its start and opens again if it fails. */
  finishing: boolean;
  isWrittenTest: boolean;
  /** The page's narrow layout (below 768 px). */
  narrow: boolean;
  apply: MessageListApply;
  queueStreamPatch(id: string, patch: StreamPatch, immediate?: boolean): void;
  /** The page's AI tool switches (all off until the tools menu exists). */
  switches?: VisionToolSwitches;
  /** The read-aloud switch and the page's speech-synthesis client. */
  readAloud?: boolean;
  speech?: ReadAloudClient | null;
  /** The page's log of what the program reads aloud. */
  spoken?: SpokenTextLog;
}

export interface ImageQuestionsApi {
  controller: ImageQuestions;
  snapshot: ImageQuestionsSnapshot;
  /** The screenshot toolbar shows: desktop host, wide layout, record in progress. */
  showToolbar: boolean;
  /** The auto-screenshot switch shows (written tests). */
  showAutoScreenshot: boolean;
}

/**
 * A notice as a toast. Each kind of notice (its kind and text) is one toast
 * at a time: the same notice again replaces it, so a flood of relayed
 * screenshot commands shows one "busy" toast, not hundreds stacked.
 */
export const showImageNotice = ({ kind, text }: ImageNotice) => {
  const options = { id: `image-notice:${kind}:${text}` };
  if (kind === "error") toast.error(text, options);
  else if (kind === "warning") toast.warning(text, options);
  else if (kind === "success") toast.success(text, options);
  else toast.info(text, options);
};

function isTripleClickStatus(value: unknown): value is TripleClickPageStatus {
  const v = value as Partial<TripleClickPageStatus> | null;
  return !!v && typeof v.enabled === "boolean" && typeof v.monitoring === "boolean" && typeof v.phase === "string";
}

export function useImageQuestions(options: UseImageQuestionsOptions): ImageQuestionsApi {
  const latest = useRef(options);
  latest.current = options;
  const desktop = isDesktopRuntime();
  const [controller] = useState(
    () =>
      new ImageQuestions({
        recordId: options.recordId,
        apply: (update) => latest.current.apply(update),
        queueStreamPatch: (id, patch, immediate) => latest.current.queueStreamPatch(id, patch, immediate),
        notify: showImageNotice,
        invoke: (command, args) => invoke(command, args),
        switches: () => latest.current.switches ?? allToolsOff,
        readAloud: () => latest.current.readAloud === true,
        speech: () => latest.current.speech ?? null,
        spoken: options.spoken,
      }),
  );
  const snapshot = useSyncExternalStore(controller.subscribe, controller.getSnapshot);
  const inProgress = options.status === RecordStatus.RecordStatusInProgress;

  useEffect(() => controller.setGateActive(inProgress && !options.finishing), [controller, inProgress, options.finishing]);
  // A finished record (here or elsewhere) keeps no image request, periodic series or collection running.
  const finished = options.status === RecordStatus.RecordStatusFinish;
  useEffect(() => {
    if (finished) controller.onRecordEnded();
  }, [controller, finished]);

  const autoAllowed = shouldUseNativeAutoScreenshot({
    isWrittenTest: options.isWrittenTest,
    isDesktopEnvironment: desktop,
    isMobile: options.narrow,
    recordStatus: options.status,
    inProgressStatus: RecordStatus.RecordStatusInProgress,
  });
  useEffect(() => controller.setAutoScreenshotAllowed(autoAllowed), [controller, autoAllowed]);

  // The screenshots of every capture mode arrive through one host event.
  useEffect(() => {
    if (!desktop || !inProgress) return;
    controller.setListenerReady(false);
    const dispose = subscribeUntilDisposed<{ payload: unknown }>(
      (handler) => listen<unknown>("screenshot-captured", handler),
      (event) => {
        const data = (event.payload as { image_data?: unknown } | null)?.image_data;
        if (Array.isArray(data) || data instanceof Uint8Array) void controller.handleScreenshotImage(data as number[]);
      },
      () => controller.setListenerReady(true),
      (error) => console.warn("Failed to listen for screenshots:", error),
    );
    return () => {
      dispose();
      controller.setListenerReady(false);
    };
  }, [controller, desktop, inProgress]);

  useEffect(() => {
    if (!desktop) return;
    return subscribeUntilDisposed<{ payload: unknown }>(
      (handler) => listen<unknown>("triple-click-status-changed", handler),
      (event) => {
        if (isTripleClickStatus(event.payload)) controller.setTripleClickStatus({ ...event.payload, message: event.payload.message ?? null });
      },
      undefined,
      (error) => console.warn("Failed to listen for the triple-click status:", error),
    );
  }, [controller, desktop]);

  useEffect(() => {
    if (desktop && inProgress) controller.startTripleClickMonitoring();
  }, [controller, desktop, inProgress]);

  useEffect(() => {
    const onChange = (event: Event) => controller.setAutoScreenshotInterval((event as CustomEvent<{ intervalSeconds?: unknown }>).detail?.intervalSeconds);
    window.addEventListener(autoScreenshotIntervalChangedEvent, onChange);
    return () => window.removeEventListener(autoScreenshotIntervalChangedEvent, onChange);
  }, [controller]);

  useEffect(() => () => controller.leavePage(), [controller]);

  const showToolbar = desktop && !options.narrow && inProgress;
  return { controller, snapshot, showToolbar, showAutoScreenshot: showToolbar && options.isWrittenTest };
}
