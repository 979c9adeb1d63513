/**
 * A test-only page for the browser end-to-end tests of capture and
 * recognition: the capture hook feeds the recognition hook, exactly as the
 * live session page wires them, and the page lists what comes back. It is
 * built by e2e/speech-harness/build.ts into a temporary folder and never
 * ships in dist/.
 *
 * Query: `token` (a session token of the stand-in; stored the way a browser
 * sign-in stores it), `language` (recognition language code, "en-US").
 */
import { StrictMode, useCallback, useRef, useState } from "react";
import { createRoot } from "react-dom/client";
import { useAudioCapture } from "@/services/audio";
import { useSpeechRecognition, type SentenceEndEvent, type SentenceEvent } from "@/services/speech";

type Entry =
  | { kind: "partial"; id: string; content: string }
  | { kind: "final"; id: string; content: string }
  | { kind: "error"; message: string }
  | { kind: "stop" };

export interface HarnessLog {
  entries: Entry[];
  chunkSizes: number[];
  status: string;
}

const params = new URLSearchParams(window.location.search);
const token = params.get("token");
if (token) window.localStorage.setItem("authing_token", token);

const log: HarnessLog = { entries: [], chunkSizes: [], status: "idle" };
(window as unknown as { __speechHarness: HarnessLog }).__speechHarness = log;

function Harness() {
  const [finals, setFinals] = useState<SentenceEndEvent[]>([]);
  const [status, setStatusState] = useState("idle");
  const setStatus = useCallback((next: string) => {
    log.status = next;
    setStatusState(next);
  }, []);

  const recognition = useSpeechRecognition({
    languageCode: params.get("language") ?? "en-US",
    onSentence: (sentence: SentenceEvent) => log.entries.push({ kind: "partial", id: sentence.id, content: sentence.content }),
    onSentenceEnd: (sentence) => {
      log.entries.push({ kind: "final", id: sentence.id, content: sentence.content });
      setFinals((list) => [...list, sentence]);
    },
    onError: (error) => log.entries.push({ kind: "error", message: error.message }),
    onStop: () => log.entries.push({ kind: "stop" }),
  });
  const send = useRef(recognition.sendAudio);
  send.current = recognition.sendAudio;

  const capture = useAudioCapture({
    onData: (chunk) => {
      log.chunkSizes.push(chunk.length);
      send.current(chunk);
    },
    onError: (error) => log.entries.push({ kind: "error", message: `capture: ${error.message}` }),
  });

  const start = async () => {
    setStatus("starting");
    recognition.preconnectTranscribe();
    try {
      await capture.startRecordAndWait("user_media");
      setStatus("capturing");
    } catch (error) {
      setStatus(`failed: ${(error as Error).message}`);
    }
  };

  const finish = async () => {
    setStatus("finishing");
    await capture.stop();
    await recognition.stopTranscribe();
    setStatus("finished");
  };

  return (
    <main>
      <button type="button" onClick={() => void start()}>
        Start
      </button>
      <button type="button" onClick={() => void finish()}>
        Finish
      </button>
      <p data-testid="status">{status}</p>
      <ol data-testid="finals">
        {finals.map((sentence) => (
          <li key={sentence.id} data-id={sentence.id}>
            {sentence.content}
          </li>
        ))}
      </ol>
    </main>
  );
}

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <Harness />
  </StrictMode>,
);
