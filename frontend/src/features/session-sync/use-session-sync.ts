/**
 * The live session page's read-aloud and sync host, as React adapters: one
 * speech-synthesis client with its player for the page's life (speed from
 * "ttsSpeed"), the read-aloud switch (300 ms debounce; off stops the reading),
 * and the host sync connection while the desktop host runs the record.
 */
import { useCallback, useEffect, useRef, useState } from "react";
import { toast } from "sonner";
import { i18n } from "@/i18n";
import { StreamingAudioPlayer, TtsWebSocketClient, readTtsSpeed } from "@/services/tts";
import type { SyncMessage } from "@/services/sync/sync-messages";
import { HostSyncConnection, type PendingSnapshot } from "./host-sync";

export const readAloudDebounceMs = 300;

export function useReadAloud(): { client: TtsWebSocketClient | null; enabled: boolean; toggle(): void } {
  const [client, setClient] = useState<TtsWebSocketClient | null>(null);
  const [enabled, setEnabled] = useState(false);
  const last = useRef(Number.NEGATIVE_INFINITY);
  useEffect(() => {
    const tts = new TtsWebSocketClient(undefined, { speed: readTtsSpeed() });
    tts.setAudioPlayer(new StreamingAudioPlayer());
    setClient(tts);
    return () => tts.disconnect();
  }, []);
  const toggle = useCallback(() => {
    // A monotonic clock: a change of the wall clock neither blocks nor repeats the switch.
    const now = performance.now();
    if (now - last.current < readAloudDebounceMs) return;
    last.current = now;
    setEnabled((on) => {
      const next = !on;
      if (!next) client?.disconnect();
      toast.info(next ? i18n.t("interview.ttsToggleOn") : i18n.t("interview.ttsToggleOff"));
      return next;
    });
  }, [client]);
  return { client, enabled, toggle };
}

export interface HostSyncOptions {
  /** The connection exists exactly while this holds (desktop host, record running, page loaded). */
  active: boolean;
  recordId: string;
  pendingSnapshot(): PendingSnapshot;
  answerNow(messageId: string): boolean;
  isQuestionEnded(messageId: string): boolean;
  onRemoteCommand(message: SyncMessage): void;
  onRecordEnded(): void;
}

export function useHostSync(options: HostSyncOptions): void {
  const latest = useRef(options);
  latest.current = options;
  const { active, recordId } = options;
  useEffect(() => {
    if (!active) return;
    const connection = new HostSyncConnection({
      recordId,
      pendingSnapshot: () => latest.current.pendingSnapshot(),
      answerNow: (id) => latest.current.answerNow(id),
      isQuestionEnded: (id) => latest.current.isQuestionEnded(id),
      onRemoteCommand: (message) => latest.current.onRemoteCommand(message),
      onRecordEnded: () => latest.current.onRecordEnded(),
    });
    connection.start();
    return () => connection.stop();
  }, [active, recordId]);
}
