import { useCallback, useEffect, useRef, useState } from "react";
import { diagnosisFailedText, streamResumeDiagnosis, type DiagnosisRequestBody } from "./diagnosis-stream";

export interface ResumeDiagnosisState {
  result: string;
  isLoading: boolean;
  error: string | null;
}

const idle: ResumeDiagnosisState = { result: "", isLoading: false, error: null };

function isAbort(error: unknown): boolean {
  return error instanceof DOMException && error.name === "AbortError";
}

/**
 * One diagnosis run at a time. A new run, `reset()` and unmounting abort the
 * running stream, so closing the dialog or leaving the page ends the request.
 */
export function useResumeDiagnosis() {
  const [state, setState] = useState<ResumeDiagnosisState>(idle);
  const running = useRef<AbortController | null>(null);

  const stop = useCallback(() => {
    running.current?.abort();
    running.current = null;
  }, []);

  useEffect(() => stop, [stop]);

  const reset = useCallback(() => {
    stop();
    setState(idle);
  }, [stop]);

  /** Resolves when the review completed; rejects with the failure (never for a run that was stopped). */
  const diagnose = useCallback(
    async (body: DiagnosisRequestBody): Promise<"completed" | "stopped"> => {
      stop();
      const controller = new AbortController();
      running.current = controller;
      setState({ result: "", isLoading: true, error: null });
      try {
        // Whether this run still counts is decided as each piece arrives:
        // an updater runs only at the next render, when a finished run has
        // already let go of `running`, and would drop every piece that
        // arrived since the last render.
        const append = (chunk: string) => {
          if (running.current === controller) setState((s) => ({ ...s, result: s.result + chunk }));
        };
        await streamResumeDiagnosis(body, append, { signal: controller.signal });
        if (running.current !== controller) return "stopped";
        setState((s) => ({ ...s, isLoading: false }));
        return "completed";
      } catch (error) {
        if (running.current !== controller || isAbort(error)) return "stopped";
        const message = error instanceof Error && error.message ? error.message : diagnosisFailedText;
        setState((s) => ({ ...s, isLoading: false, error: message }));
        throw error;
      } finally {
        if (running.current === controller) running.current = null;
      }
    },
    [stop],
  );

  return { ...state, diagnose, reset };
}
