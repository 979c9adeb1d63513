/**
 * Measures, in the browser, what rendering a streamed answer costs compared
 * with rendering the finished answer once. The stream is simulated on a
 * virtual clock (pieces of a fixed size at a fixed pace); the 80 ms throttle
 * of `MarkdownContent` (`ValueThrottle`) picks the texts that would be
 * shown, and each of them is rendered for real (React commit plus layout).
 */
import { flushSync } from "react-dom";
import { createRoot, type Root } from "react-dom/client";
import { MarkdownView } from "@/components/markdown/markdown-content";
import { ValueThrottle, type ThrottleClock } from "@/components/markdown/value-throttle";
import { readEventStream } from "@/services/event-stream";
import { makeAnswer } from "./answer";

export interface BenchConfig {
  sizes: number[];
  pieceChars: number;
  pieceIntervalMs: number;
  throttleMs: number;
  baselineRuns: number;
  warmupRuns: number;
}

export interface BenchResult {
  size: number;
  pieces: number;
  throttledRenders: number;
  baselineMs: number;
  memoMs: number;
  throttleOnlyMs: number;
  everyPieceMs: number | null;
}

const stage = document.getElementById("stage")!;

function freshRoot(): Root {
  stage.replaceChildren();
  const host = document.createElement("div");
  stage.appendChild(host);
  return createRoot(host);
}

function timedRender(root: Root, text: string, streaming: boolean, wholeText: boolean): number {
  const started = performance.now();
  flushSync(() => root.render(<MarkdownView text={text} streaming={streaming} wholeText={wholeText} fitWidth fontSizePx={14} />));
  // Layout is part of what the page pays for each render.
  void stage.offsetHeight;
  return performance.now() - started;
}

/** The texts the throttle shows for a stream of pieces on a virtual clock. */
function throttledSnapshots(pieces: string[], intervalMs: number, throttleMs: number): string[] {
  let now = 0;
  let timers: { at: number; run: () => void; id: number }[] = [];
  let nextId = 1;
  const clock: ThrottleClock = {
    now: () => now,
    setTimeout: (run, ms) => {
      const id = nextId++;
      timers.push({ at: now + ms, run, id });
      return id;
    },
    clearTimeout: (id) => {
      timers = timers.filter((timer) => timer.id !== id);
    },
  };
  const shown: string[] = [];
  const throttle = new ValueThrottle<string>(throttleMs, (value) => shown.push(value), clock);
  const runTimersUntil = (t: number) => {
    for (;;) {
      const due = timers.filter((timer) => timer.at <= t).sort((a, b) => a.at - b.at)[0];
      if (!due) break;
      timers = timers.filter((timer) => timer !== due);
      now = due.at;
      due.run();
    }
    now = t;
  };
  let text = "";
  pieces.forEach((piece, index) => {
    runTimersUntil(index * intervalMs);
    text += piece;
    throttle.push(text, true);
  });
  runTimersUntil(pieces.length * intervalMs + throttleMs);
  return shown;
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)]!;
}

function streamCost(snapshots: string[], full: string, wholeText: boolean): number {
  const root = freshRoot();
  let total = 0;
  for (const text of snapshots) total += timedRender(root, text, true, wholeText);
  // The stream ends: the finished text once more, not streaming.
  total += timedRender(root, full, false, wholeText);
  root.unmount();
  return total;
}

async function runMarkdownBench(config: BenchConfig): Promise<BenchResult[]> {
  const results: BenchResult[] = [];
  for (const size of config.sizes) {
    const full = makeAnswer(size);
    const pieces: string[] = [];
    for (let i = 0; i < full.length; i += config.pieceChars) pieces.push(full.slice(i, i + config.pieceChars));
    const prefixes = pieces.map((_, i) => pieces.slice(0, i + 1).join(""));
    const snapshots = throttledSnapshots(pieces, config.pieceIntervalMs, config.throttleMs);

    // Warm-up: the engine compiles the parser, highlighter and typesetter over the first renders.
    for (let i = 0; i < config.warmupRuns; i++) {
      const root = freshRoot();
      timedRender(root, full, false, i % 2 === 0);
      root.unmount();
    }
    const baselines: number[] = [];
    const measureBaseline = async () => {
      for (let i = 0; i < config.baselineRuns; i++) {
        const root = freshRoot();
        baselines.push(timedRender(root, full, false, true));
        root.unmount();
        await new Promise((resolve) => setTimeout(resolve, 0));
      }
    };
    await measureBaseline();
    const memoMs = median([streamCost(snapshots, full, false), streamCost(snapshots, full, false), streamCost(snapshots, full, false)]);
    const throttleOnlyMs = streamCost(snapshots, full, true);
    const everyPieceMs = size <= 20_000 ? streamCost(prefixes, full, true) : null;
    // The baseline once more after the streams, so both sides saw the same engine state.
    await measureBaseline();
    const baselineMs = median(baselines);
    results.push({ size, pieces: pieces.length, throttledRenders: snapshots.length, baselineMs, memoMs, throttleOnlyMs, everyPieceMs });
  }
  return results;
}

export interface HostileResult {
  levels: number;
  length: number;
  throttledRenders: number;
  longestTaskMs: number;
  totalMs: number;
}

/**
 * A hostile answer: a formula nested `levels` deep, streamed at the same pace
 * as the other answers. Each throttled render is one task of the page's main
 * thread; the longest one is what freezes the window.
 */
async function runHostileFormulaBench(config: BenchConfig, levels: number): Promise<HostileResult> {
  const formula = "\\frac{1}{".repeat(levels) + "x" + "}".repeat(levels);
  const full = ["## A garbled answer", "", "Before the formula.", "", "$$", formula, "$$", "", "After the formula."].join("\n");
  const pieces: string[] = [];
  for (let i = 0; i < full.length; i += config.pieceChars) pieces.push(full.slice(i, i + config.pieceChars));
  const snapshots = throttledSnapshots(pieces, config.pieceIntervalMs, config.throttleMs);
  const root = freshRoot();
  let longest = 0;
  let total = 0;
  for (const [index, text] of [...snapshots, full].entries()) {
    const ms = timedRender(root, text, index < snapshots.length, false);
    longest = Math.max(longest, ms);
    total += ms;
    await new Promise((resolve) => setTimeout(resolve, 0));
  }
  root.unmount();
  return { levels, length: full.length, throttledRenders: snapshots.length, longestTaskMs: longest, totalMs: total };
}

export interface EventStreamReadResult {
  eventChars: number;
  chunkBytes: number;
  chunks: number;
  ms: number;
}

/**
 * What reading one large event costs the event-stream reader, by the size
 * of the chunks it arrives in: a 200 kB "data" line in 4-byte chunks against
 * the same line in 16 kB chunks. A reader that searched its whole buffer
 * again on every chunk costs the square of the chunk count.
 */
async function runEventStreamBench(eventChars: number, chunkSizes: number[]): Promise<EventStreamReadResult[]> {
  const bytes = new TextEncoder().encode(`data: ${JSON.stringify({ type: "answer", content: "x".repeat(eventChars) })}\n\n`);
  const results: EventStreamReadResult[] = [];
  for (const chunkBytes of chunkSizes) {
    const chunks: Uint8Array[] = [];
    for (let at = 0; at < bytes.length; at += chunkBytes) chunks.push(bytes.subarray(at, at + chunkBytes));
    let seen = 0;
    const started = performance.now();
    const body = new ReadableStream<Uint8Array>({
      start(controller) {
        for (const chunk of chunks) controller.enqueue(chunk);
        controller.close();
      },
    });
    await readEventStream(body, { onEvent: (event) => void (seen += event.data.length), silenceMs: 600_000 });
    results.push({ eventChars: seen, chunkBytes, chunks: chunks.length, ms: performance.now() - started });
  }
  return results;
}

(window as unknown as { runMarkdownBench: typeof runMarkdownBench }).runMarkdownBench = runMarkdownBench;
(window as unknown as { runEventStreamBench: typeof runEventStreamBench }).runEventStreamBench = runEventStreamBench;
(window as unknown as { runHostileFormulaBench: typeof runHostileFormulaBench }).runHostileFormulaBench = runHostileFormulaBench;
document.title = "ready";

