/**
 * React adapter of `QuestionDetector` for the session page: one detector per
 * page, reading the page's current state through a reference; the merge
 * timer stops at unmount.
 */
import { useEffect, useRef, useState } from "react";
import { QuestionDetector, randomCardId, type QuestionDetectorOptions } from "./question-detector";

export function useQuestionDetection(options: QuestionDetectorOptions): QuestionDetector {
  const optionsRef = useRef(options);
  optionsRef.current = options;
  const [detector] = useState(
    () =>
      new QuestionDetector({
        updateMessages: (update) => optionsRef.current.updateMessages(update),
        toolSwitches: () => optionsRef.current.toolSwitches(),
        isWrittenTest: () => optionsRef.current.isWrittenTest(),
        pauseState: () => optionsRef.current.pauseState(),
        canAnswer: () => optionsRef.current.canAnswer(),
        sourceMode: () => optionsRef.current.sourceMode(),
        reportCandidateSpeech: (result) => optionsRef.current.reportCandidateSpeech(result),
        earlyAnswers: {
          startPrefetchAnswer: (id, text) => optionsRef.current.earlyAnswers?.startPrefetchAnswer(id, text),
          consumePrefetchAnswer: (id, text) => optionsRef.current.earlyAnswers?.consumePrefetchAnswer(id, text) ?? false,
          clearPrefetchAnswers: () => optionsRef.current.earlyAnswers?.clearPrefetchAnswers(),
        },
        spokenTexts: () => optionsRef.current.spokenTexts?.() ?? [],
        now: () => (optionsRef.current.now ?? Date.now)(),
        newId: () => optionsRef.current.newId?.() ?? randomCardId(),
      }),
  );
  useEffect(() => () => detector.dispose(), [detector]);
  return detector;
}

