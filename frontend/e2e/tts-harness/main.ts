/**
 * A test-only page for the read-aloud tests in Chromium: the page's speech
 * synthesis client and streaming player, fed the way the live session page
 * feeds them. `streamed(question)` reads a streamed answer aloud while it
 * arrives (each answer piece to `streamChunk`, "finish-task" 600 ms after the
 * closing piece, as the image answers do); `oneShot(text)` speaks one text
 * with `synthesize`. A streamed reading resolves when its task has finished
 * (the player then plays what it holds and waits, as on the page); a one-shot
 * synthesis once the player has played it to its end.
 * Built by e2e/tts-harness/build.ts into a temporary folder; never in dist/.
 *
 * Query: `token`, a session token of the stand-in (stored the way a browser
 * sign-in stores it).
 */
import { streamAnswer } from "@/features/answers/answer-stream";
import { readAnswerEvent } from "@/features/answers/answer-events";
import { StreamingAudioPlayer, TtsWebSocketClient } from "@/services/tts";

export interface ReadAloudResult {
  /** The text that was spoken. */
  text: string;
  /** MP3 bytes the client received. */
  audioBytes: number;
  /** Whether the player used a media source (audio played while it arrived). */
  streamed: boolean;
}

const params = new URLSearchParams(window.location.search);
const token = params.get("token");
if (token) window.localStorage.setItem("authing_token", token);

const status = document.getElementById("status")!;

/** A client and player as the session page makes them, counting the audio it receives. */
function newReader() {
  const client = new TtsWebSocketClient();
  const player = new StreamingAudioPlayer();
  client.setAudioPlayer(player);
  let audioBytes = 0;
  client.on("onAudio", (bytes) => (audioBytes += bytes.byteLength));
  return { client, player, audioBytes: () => audioBytes };
}

/** Resolves once the player's playback session has ended (or nothing was played). */
async function played(player: StreamingAudioPlayer): Promise<void> {
  while (player.playing) await player.waitForPlaybackToEnd().catch(() => undefined);
}

async function streamed(question: string): Promise<ReadAloudResult> {
  status.textContent = "streaming";
  const reader = newReader();
  await reader.client.startStreaming();
  let text = "";
  const taskFinished = new Promise<void>((resolve) => reader.client.on("onTaskFinished", resolve));
  await streamAnswer(
    { question, record_id: 0 },
    {
      signal: new AbortController().signal,
      onData(data) {
        const event = readAnswerEvent(data);
        if (event.kind !== "answer") return;
        text += event.content;
        reader.client.streamChunk(event.content);
        if (event.isEnd) setTimeout(() => reader.client.sendFinishTask(), 600);
      },
    },
  );
  await taskFinished;
  status.textContent = "finished";
  return { text, audioBytes: reader.audioBytes(), streamed: reader.player.canStream() };
}

async function oneShot(text: string): Promise<ReadAloudResult> {
  status.textContent = "synthesizing";
  const reader = newReader();
  await reader.client.connect();
  const audio = await reader.client.synthesize(text);
  await played(reader.player);
  status.textContent = "played";
  const result = { text, audioBytes: audio.byteLength, streamed: reader.player.canStream() };
  reader.client.disconnect({ stopAudio: false });
  return result;
}

(window as unknown as { __readAloud: unknown }).__readAloud = { streamed, oneShot };
status.textContent = "ready";
