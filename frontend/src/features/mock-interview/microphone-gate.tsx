/**
 * The live page's microphone check: asks for microphone audio once (the
 * tracks stop at once) before the interview connects; a dialog that cannot
 * be dismissed until the check has passed.
 */
import { Loader2, Mic, MicOff } from "lucide-react";
import { useCallback, useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { Button, Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui";
import { microphoneFailure, microphoneFailureText, type MicrophoneFailure } from "./mock-interview-rules";

export type MicrophoneGateState = { phase: "checking" } | { phase: "blocked"; failure: MicrophoneFailure } | { phase: "passed" };

/** Asks for the microphone once; resolves to the gate's outcome. */
export async function checkMicrophone(devices: Pick<MediaDevices, "getUserMedia"> | undefined = globalThis.navigator?.mediaDevices): Promise<MicrophoneGateState> {
  if (!devices?.getUserMedia) return { phase: "blocked", failure: "unknownError" };
  try {
    const stream = await devices.getUserMedia({ audio: true });
    for (const track of stream.getTracks()) track.stop();
    return { phase: "passed" };
  } catch (error) {
    return { phase: "blocked", failure: microphoneFailure(error) };
  }
}

export function useMicrophoneGate() {
  const [state, setState] = useState<MicrophoneGateState>({ phase: "checking" });
  const run = useRef(0);
  const check = useCallback(() => {
    const id = ++run.current;
    setState({ phase: "checking" });
    void checkMicrophone().then((outcome) => {
      if (id === run.current) setState(outcome);
    });
  }, []);
  useEffect(() => {
    check();
    return () => {
      run.current += 1;
    };
  }, [check]);
  return { state, retry: check, passed: state.phase === "passed" };
}

export function MicrophoneGateDialog({ state, onRetry, onBack }: { state: MicrophoneGateState; onRetry(): void; onBack(): void }) {
  const { t } = useTranslation();
  const checking = state.phase === "checking";
  return (
    <Dialog open={state.phase !== "passed"}>
      <DialogContent
        hideCloseButton
        onEscapeKeyDown={(event) => event.preventDefault()}
        onPointerDownOutside={(event) => event.preventDefault()}
        onInteractOutside={(event) => event.preventDefault()}
        data-slot="microphone-gate"
        data-phase={state.phase}
      >
        <DialogHeader>
          <DialogTitle className="flex items-center gap-2">
            {state.phase === "blocked" ? <MicOff className="size-5 text-destructive" /> : <Mic className="size-5 text-primary" />}
            {t("mockInterview.interview.microphoneGate.title")}
          </DialogTitle>
          <DialogDescription>{checking ? t("mockInterview.interview.microphoneGate.checking") : t("mockInterview.interview.microphoneGate.description")}</DialogDescription>
        </DialogHeader>
        {checking && <Loader2 className="mx-auto size-6 animate-spin text-muted-foreground" />}
        {state.phase === "blocked" && (
          <div role="alert" className="rounded-lg border border-destructive/30 bg-destructive/5 p-3 text-sm">
            <p className="font-medium text-destructive">{t("mockInterview.interview.microphoneGate.blockedTitle")}</p>
            <p className="mt-1 text-muted-foreground">{t(microphoneFailureText[state.failure])}</p>
          </div>
        )}
        <DialogFooter>
          <Button variant="outline" disabled={checking} onClick={onBack}>
            {t("mockInterview.interview.microphoneGate.back")}
          </Button>
          {state.phase === "blocked" && <Button onClick={onRetry}>{t("mockInterview.interview.microphoneGate.retry")}</Button>}
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
