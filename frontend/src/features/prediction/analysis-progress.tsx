import { useEffect, useRef, useState } from "react";
import { Progress } from "@/components/ui";
import { analysisProgressAt, analysisTickMs, defaultAnalysisDurationMs } from "./analysis-progress-state";

export interface AnalysisProgressProps {
  isActive: boolean;
  onComplete?: () => void;
  /** The expected length of the analysis (90 s by default). */
  duration?: number;
}

/**
 * While active, ticks every 100 ms towards the expected duration and stops
 * (calling `onComplete`) at 100 %. Inactive it shows nothing and starts from
 * zero the next time.
 */
export function AnalysisProgress({ isActive, onComplete, duration = defaultAnalysisDurationMs }: AnalysisProgressProps) {
  const [elapsed, setElapsed] = useState(0);
  const completed = useRef(onComplete);
  completed.current = onComplete;

  useEffect(() => {
    if (!isActive) {
      setElapsed(0);
      return;
    }
    const started = Date.now();
    setElapsed(0);
    const timer = window.setInterval(() => {
      const now = Date.now() - started;
      setElapsed(now);
      if (now >= duration) {
        window.clearInterval(timer);
        completed.current?.();
      }
    }, analysisTickMs);
    return () => window.clearInterval(timer);
  }, [isActive, duration]);

  if (!isActive) return null;
  const state = analysisProgressAt(elapsed, duration);
  return (
    <div className="flex flex-col gap-2" data-slot="analysis-progress">
      <div className="flex items-center justify-between text-sm">
        <span className="font-medium">AI is analyzing your resume...</span>
        <span className="text-muted-foreground">Time remaining: {state.remaining}</span>
      </div>
      <Progress value={state.percent} />
      <p className="text-xs text-muted-foreground" data-slot="analysis-stage">
        {state.stage}
      </p>
    </div>
  );
}
