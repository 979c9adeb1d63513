/**
 * useSpeechRecognition: one AsrSessionManager per combination of the five
 * manager options. When an option changes, the previous manager is destroyed
 * before the new one takes over, so no socket or timer of the old options
 * outlives the change; the current one is destroyed when the component goes
 * away. The callbacks may change between renders; the latest ones are called.
 */
import { useCallback, useEffect, useRef } from "react";
import { AsrSessionManager, type AsrSessionManagerDependencies, type AsrSessionOptions, type SentenceEndEvent, type SentenceEvent } from "./asr-session-manager";

/** 1: interviewer, 2: candidate. */
export type TranscriptRole = 1 | 2;

export interface SpeechRecognitionCallbacks {
  onSentence?: (sentence: SentenceEvent) => void;
  onSentenceEnd?: (sentence: SentenceEndEvent) => void;
  onError?: (error: Error) => void;
  onStop?: () => void;
  /** The channel recognises again (a task runs). */
  onReady?: () => void;
  /** The channel lost its stream by a fault and recognises nothing until it is ready again. */
  onLost?: () => void;
  onTranscriptEnd?: (text: string, role: TranscriptRole) => void;
}

export type SpeechRecognitionOptions = AsrSessionOptions & SpeechRecognitionCallbacks;

export interface SpeechRecognitionControls {
  sendAudio(chunk: ArrayBufferLike | ArrayBufferView | Blob): void;
  startTranscribe(): void;
  stopTranscribe(): Promise<void> | undefined;
  preconnectTranscribe(): void;
}

/** The word that marks a transcript as the interviewer's. */
const INTERVIEWER_MARK = "面试官";

export function transcriptRole(transcript: string): TranscriptRole {
  return transcript.includes(INTERVIEWER_MARK) ? 1 : 2;
}

function managerKey(options: AsrSessionOptions): string {
  return JSON.stringify([
    options.languageCode ?? null,
    options.languageName ?? null,
    options.recordId ?? null,
    options.position ?? null,
    options.interviewEndpointing === true,
  ]);
}

export function useSpeechRecognition(
  options: SpeechRecognitionOptions,
  dependencies?: AsrSessionManagerDependencies,
): SpeechRecognitionControls {
  const key = managerKey(options);
  const latest = useRef({ options, key, dependencies });
  latest.current = { options, key, dependencies };

  const slot = useRef<{ key: string; manager: AsrSessionManager } | null>(null);
  const transcript = useRef<{ active: boolean; text: string }>({ active: false, text: "" });

  /** The manager of the current options; replacing one destroys the one before. */
  const current = useCallback((): AsrSessionManager => {
    const { options: now, key: wanted, dependencies: deps } = latest.current;
    const held = slot.current;
    if (held && held.key === wanted && !held.manager.isDestroyed) return held.manager;
    held?.manager.destroy();
    const manager = new AsrSessionManager(
      {
        languageCode: now.languageCode,
        languageName: now.languageName,
        recordId: now.recordId,
        position: now.position,
        interviewEndpointing: now.interviewEndpointing,
      },
      deps,
    );
    const callbacks = () => latest.current.options;
    manager.emitter.on("onSentence", (sentence) => callbacks().onSentence?.(sentence));
    manager.emitter.on("onSentenceEnd", (sentence) => {
      callbacks().onSentenceEnd?.(sentence);
      if (transcript.current.active) {
        transcript.current.text += sentence.content;
        const text = transcript.current.text;
        callbacks().onTranscriptEnd?.(text, transcriptRole(text));
      }
    });
    manager.emitter.on("onError", (error) => callbacks().onError?.(error));
    manager.emitter.on("onStop", () => callbacks().onStop?.());
    manager.emitter.on("onReady", () => callbacks().onReady?.());
    manager.emitter.on("onLost", () => callbacks().onLost?.());
    slot.current = { key: wanted, manager };
    return manager;
  }, []);

  // A change of options replaces the manager at once (not only on first use).
  useEffect(() => {
    current();
  }, [key, current]);

  useEffect(
    () => () => {
      slot.current?.manager.destroy();
      slot.current = null;
    },
    [],
  );

  const sendAudio = useCallback(
    (chunk: ArrayBufferLike | ArrayBufferView | Blob) => {
      try {
        current().sendAudio(chunk);
      } catch (error) {
        console.error("发送音频失败:", error);
      }
    },
    [current],
  );

  const preconnectTranscribe = useCallback(() => {
    try {
      current().preconnect();
    } catch (error) {
      console.error("预连接语音识别失败:", error);
    }
  }, [current]);

  const startTranscribe = useCallback(() => {
    transcript.current = { active: true, text: "" };
  }, []);

  const stopTranscribe = useCallback(() => current().finishSession(), [current]);

  return { sendAudio, startTranscribe, stopTranscribe, preconnectTranscribe };
}
