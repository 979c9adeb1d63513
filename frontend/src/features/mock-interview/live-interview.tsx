/**
 * The live mock interview: the microphone check, the conversation with the
 * AI interviewer (its replies stream in and are read aloud), the voice
 * answer controls, the connection state, the interviewer's video and the end
 * of the interview. Everything it runs is `useMockInterview`.
 */
import { Loader2, Mic, Square } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { useLocation, useNavigate, useSearchParams } from "react-router";
import {
  AlertDialog,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
  Button,
  MobileHeaderAction,
  PageContainer,
  mergeClassNames,
} from "@/components/ui";
import { MarkdownContent } from "@/components/markdown";
import { useAuth } from "@/features/auth/auth-context";
import { dayjs } from "@/lib/dates";
import { finishMockInterview, useUserInfo } from "@/services/api-endpoint-hooks";
import { clearActiveMockSessionIf } from "@/services/mock-interview/active-session";
import { parseMockSessionId, type MockInterviewMessage } from "@/services/mock-interview/mock-interview-service";
import avatarUrl from "@/assets/mianshiguan.png?no-inline";
import { InterviewerVideo } from "./interviewer-video";
import { MicrophoneGateDialog, useMicrophoneGate } from "./microphone-gate";
import { decodeRouteSegment } from "./mock-interview-rules";
import type { ConnectionStatus, SpeechConnection } from "./mock-interview-controller";
import { useErrorHandler } from "./use-error-handler";
import { useMockInterview } from "./use-mock-interview";

type StatusTone = "live" | "connecting" | "problem" | "idle";

function statusTone(status: Record<SpeechConnection, ConnectionStatus>): StatusTone {
  const values = [status.asr, status.tts];
  if (values.every((v) => v === "connected")) return "live";
  if (values.includes("connecting")) return "connecting";
  if (values.includes("error")) return "problem";
  return "idle";
}

const toneClass: Record<StatusTone, string> = {
  live: "bg-green-500",
  connecting: "bg-amber-500",
  problem: "bg-red-500",
  idle: "bg-neutral-400",
};

function StatusPill({ tone }: { tone: StatusTone }) {
  const { t } = useTranslation();
  const label = tone === "live" ? t("interfaceText.interviewInProgress") : tone === "problem" ? t("interfaceText.connectionIssue") : t("interfaceText.connecting");
  return (
    <span className="inline-flex items-center gap-1.5 rounded-full border px-2.5 py-0.5 text-xs" data-slot="mock-status" data-tone={tone}>
      <span className={mergeClassNames("size-2 rounded-full", toneClass[tone])} />
      {label}
    </span>
  );
}

/** Backwards links of the page keep the from-me and bottom-tab markers. */
function listPath(search: string): string {
  const from = new URLSearchParams(search);
  const kept = new URLSearchParams();
  if (from.get("from") === "me") kept.set("from", "me");
  if (from.get("hideBottomTab") === "true") kept.set("hideBottomTab", "true");
  const query = kept.toString();
  return query ? `/mock-interview?${query}` : "/mock-interview";
}

const bubbleMarkdown = "text-sm [&_p]:my-1 [&_ul]:my-1 [&_ol]:my-1 [&_pre]:my-2 [&_blockquote]:my-1";

function MessageBubble({ message, streaming }: { message: Pick<MockInterviewMessage, "role" | "content" | "timestamp" | "duration">; streaming?: boolean }) {
  const interviewer = message.role === "assistant";
  return (
    <li className={mergeClassNames("flex gap-2", interviewer ? "justify-start" : "justify-end")} data-slot="mock-message" data-role={message.role}>
      {interviewer && <img src={avatarUrl} alt="" className="size-8 shrink-0 rounded-full border" />}
      <div className={mergeClassNames("max-w-[80%] space-y-1", !interviewer && "items-end text-right")}>
        <div className={mergeClassNames("rounded-2xl px-3 py-2 text-left", interviewer ? "rounded-tl-sm bg-muted" : "rounded-tr-sm bg-primary text-primary-foreground")}>
          <MarkdownContent content={message.content} streaming={streaming} className={bubbleMarkdown} />
        </div>
        <p className="text-[11px] text-muted-foreground">
          {dayjs(message.timestamp).format("HH:mm:ss")}
          {message.role === "user" && message.duration !== undefined && <span className="ml-2">{message.duration}s</span>}
        </p>
      </div>
    </li>
  );
}

export function LiveMockInterview() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const location = useLocation();
  const [query] = useSearchParams();
  const { isAuthenticated } = useAuth();
  const user = useUserInfo({ query: { enabled: isAuthenticated } });
  const { handleError } = useErrorHandler();
  const gate = useMicrophoneGate();
  // Decoded from the address itself (decoded once); a segment that is not valid percent-encoding is shown as it is.
  const position = decodeRouteSegment(location.pathname.replace(/^\/mock-interview\//, "").replace(/\/+$/, ""));
  const expectedSessionId = parseMockSessionId(query.get("sessionId"));
  const interview = useMockInterview({
    position,
    userId: user.data?.user_id ?? null,
    autoConnect: gate.passed,
    allowSessionRestore: query.get("resume") === "1",
    expectedSessionId,
    onError: (error) => handleError(error),
  });
  const [confirmOpen, setConfirmOpen] = useState(false);
  const [ending, setEnding] = useState(false);
  const back = () => void navigate(listPath(location.search));

  const end = async () => {
    const session = interview.session;
    if (!session) {
      handleError(new Error(t("mockInterview.interview.sessionNotFound")));
      setConfirmOpen(false);
      return;
    }
    setEnding(true);
    try {
      await finishMockInterview(session.sessionId);
      clearActiveMockSessionIf(session.sessionId);
      interview.disconnect({ preserveSession: false, allowReconnect: false });
      back();
    } catch (error) {
      handleError(error);
    } finally {
      setEnding(false);
      setConfirmOpen(false);
    }
  };

  const scroller = useRef<HTMLDivElement>(null);
  const { messages, pendingTranscript } = interview;
  useEffect(() => {
    const element = scroller.current;
    if (!element) return;
    element.scrollTo?.({ top: element.scrollHeight, behavior: messages.length > 0 ? "smooth" : "auto" });
  }, [messages, pendingTranscript]);

  const tone = statusTone(interview.connectionStatus);
  const lastUser = [...messages].reverse().find((m) => m.role === "user");
  const waiting = pendingTranscript !== "" && pendingTranscript !== lastUser?.content ? pendingTranscript : "";
  const connecting = Object.values(interview.connectionStatus).includes("connecting");
  const problem =
    interview.session !== null &&
    (Object.values(interview.connectionStatus).includes("error") ||
      (Object.values(interview.connectionStatus).includes("disconnected") && !interview.canRecord && !interview.isPlaying && gate.passed));
  const streamingId = interview.isLoading ? messages.at(-1)?.id : undefined;
  const micDisabled = !gate.passed || !interview.canRecord || interview.isLoading || waiting !== "";
  const hint = waiting
    ? t("mockInterview.interview.recording.processing")
    : interview.isPlaying
      ? t("mockInterview.interview.recording.interviewerSpeaking")
      : connecting || interview.isLoading || !interview.canRecord
        ? ""
        : t("mockInterview.interview.recording.clickToStart");

  const endButton = (
    <Button variant="destructive" size="sm" disabled={!gate.passed} onClick={() => setConfirmOpen(true)} data-slot="end-mock-interview">
      {t("interfaceText.endInterview")}
    </Button>
  );

  return (
    <PageContainer className="max-w-7xl" data-slot="live-mock-interview" data-session={interview.session?.sessionId ?? ""}>
      <MicrophoneGateDialog state={gate.state} onRetry={gate.retry} onBack={back} />
      <MobileHeaderAction>{endButton}</MobileHeaderAction>

      <header className="hidden items-start justify-between gap-4 md:flex">
        <div className="min-w-0 space-y-1">
          <p className="text-xs font-medium tracking-wide text-muted-foreground uppercase">{t("interfaceText.liveMockInterview")}</p>
          <h1 className="truncate text-2xl font-semibold tracking-tight">{position}</h1>
          <StatusPill tone={tone} />
        </div>
        {endButton}
      </header>

      {interview.isLoading && !interview.session ? (
        <div className="flex flex-col items-center gap-3 py-20 text-muted-foreground" data-slot="mock-initializing">
          <Loader2 className="size-8 animate-spin" />
          <p className="text-sm">{t("mockInterview.interview.initializing")}</p>
        </div>
      ) : (
        <div className="flex items-start gap-6">
          <section className="flex min-w-0 flex-1 flex-col rounded-xl border bg-card" data-slot="mock-conversation">
            <div className="border-b px-4 py-3">
              <h2 className="font-semibold">{t("interfaceText.conversation")}</h2>
              <p className="text-xs text-muted-foreground">{t("interfaceText.naturalAnswerHint")}</p>
              {interview.hasRestoredSession && (
                <p className="mt-1 text-xs text-primary" data-slot="mock-restored">
                  {t("mockInterview.interview.recording.sessionRestored")}
                </p>
              )}
            </div>
            <div ref={scroller} className="max-h-[60vh] min-h-[320px] overflow-y-auto p-4">
              <ul className="space-y-4" data-slot="mock-messages">
                {messages.length === 0 && (
                  <MessageBubble message={{ role: "assistant", content: t("mockInterview.interview.welcomeMessage"), timestamp: new Date() }} />
                )}
                {messages.map((message) => (
                  <MessageBubble key={message.id} message={message} streaming={message.id === streamingId} />
                ))}
                {waiting && (
                  <li className="flex justify-end" data-slot="mock-waiting">
                    <div className="max-w-[80%] rounded-2xl rounded-tr-sm bg-primary/70 px-3 py-2 text-sm text-primary-foreground">
                      <p>{waiting}</p>
                      <p className="mt-1 text-[11px] opacity-80">{t("mockInterview.interview.recording.processing")}</p>
                    </div>
                  </li>
                )}
              </ul>
            </div>

            <div className="space-y-3 border-t p-4" data-slot="mock-controls">
              {problem && (
                <div role="alert" className="flex flex-wrap items-center justify-between gap-2 rounded-lg border border-destructive/30 bg-destructive/5 p-3 text-sm" data-slot="mock-connection-problem">
                  <span>{t("mockInterview.interview.connectionError.message")}</span>
                  <Button size="sm" variant="outline" onClick={() => void interview.reconnect()}>
                    {t("mockInterview.interview.connectionError.reconnect")}
                  </Button>
                </div>
              )}
              <div className="flex flex-col items-center gap-2">
                {interview.isRecording ? (
                  <>
                    <Button size="lg" variant="destructive" className="size-16 rounded-full" aria-label={t("mockInterview.interview.recording.stop")} onClick={() => interview.stopRecording()} data-slot="mock-stop">
                      <Square className="size-6" />
                    </Button>
                    <p className="text-sm font-medium" data-slot="mock-hint">
                      {t("mockInterview.interview.recording.active")}
                    </p>
                    <div className="h-2 w-48 overflow-hidden rounded-full bg-muted" data-slot="mock-level">
                      <div className="h-full bg-green-500 transition-[width]" style={{ width: `${Math.round(Math.min(1, interview.audioLevel) * 100)}%` }} />
                    </div>
                    {interview.currentRecognition && <p className="text-sm text-muted-foreground" data-slot="mock-recognition">{interview.currentRecognition}</p>}
                  </>
                ) : (
                  <>
                    <Button
                      size="lg"
                      className="size-16 rounded-full"
                      aria-label={t("mockInterview.interview.recording.start")}
                      disabled={micDisabled}
                      onClick={() => {
                        if (interview.isPlaying) interview.stopPlaying();
                        void interview.startRecording();
                      }}
                      data-slot="mock-record"
                    >
                      <Mic className="size-6" />
                    </Button>
                    <p className="min-h-5 text-sm text-muted-foreground" data-slot="mock-hint">
                      {hint}
                    </p>
                  </>
                )}
              </div>
            </div>
          </section>

          <aside className="hidden w-80 shrink-0 flex-col gap-4 2xl:flex" data-slot="mock-side-panel">
            <InterviewerVideo />
            <div className="space-y-2 rounded-xl border bg-card p-4">
              <StatusPill tone={tone} />
              <p className="font-semibold">{t("interfaceText.aiInterviewer")}</p>
              <p className="text-sm text-muted-foreground">
                {position} {t("interfaceText.interview")}
              </p>
            </div>
            <div className="space-y-2 rounded-xl border bg-card p-4 text-sm">
              <p className="font-semibold">{t("interfaceText.interviewTips")}</p>
              <p className="text-muted-foreground">{t("interfaceText.answerDirectly")}</p>
              <p className="text-muted-foreground">{t("interfaceText.waitForNextQuestion")}</p>
            </div>
          </aside>
        </div>
      )}

      <AlertDialog open={confirmOpen} onOpenChange={(open) => !ending && setConfirmOpen(open)}>
        <AlertDialogContent>
          <AlertDialogHeader>
            <AlertDialogTitle>{t("mockInterview.interview.endConfirmTitle")}</AlertDialogTitle>
            <AlertDialogDescription>{t("interfaceText.endMockConfirmation")}</AlertDialogDescription>
          </AlertDialogHeader>
          <AlertDialogFooter>
            <AlertDialogCancel disabled={ending}>{t("common.cancel")}</AlertDialogCancel>
            <Button variant="destructive" disabled={ending} onClick={() => void end()} data-slot="confirm-end-mock-interview">
              {ending && <Loader2 className="animate-spin" />}
              {ending ? t("interfaceText.ending") : t("interfaceText.confirmEnd")}
            </Button>
          </AlertDialogFooter>
        </AlertDialogContent>
      </AlertDialog>
    </PageContainer>
  );
}
