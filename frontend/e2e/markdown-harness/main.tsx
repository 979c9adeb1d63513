/**
 * A test-only page for the browser end-to-end tests of the answer renderer:
 * `MarkdownContent` as the answer cards use it, fed by the test through
 * `window.markdownHarness`. Built by e2e/markdown-harness/build.ts into a
 * temporary folder; never ships in dist/.
 */
import { StrictMode, useEffect, useState } from "react";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import { MarkdownContent } from "@/components/markdown";
import { writeDom } from "@/components/markdown/testing/markdown-texts";

interface Shown {
  content: string;
  streaming: boolean;
}

let show: (next: Shown) => void = () => {};
let current: Shown = { content: "", streaming: false };

function Harness() {
  const [shown, setShown] = useState<Shown>({ content: "", streaming: false });
  useEffect(() => {
    show = (next) => {
      current = next;
      setShown(next);
    };
  }, []);
  return (
    <div data-slot="harness-answer" data-streaming={String(shown.streaming)}>
      <MarkdownContent content={shown.content} streaming={shown.streaming} fitWidth />
    </div>
  );
}

export interface MarkdownHarness {
  /** Streams the text in pieces of `pieceChars` every `intervalMs`, then ends the stream. */
  stream(text: string, pieceChars: number, intervalMs: number): Promise<void>;
  /** Streams the text on from what is shown up to `end` characters, the stream still open. */
  streamTo(text: string, end: number, pieceChars: number, intervalMs: number): Promise<void>;
  /** Ends the stream with the whole text. */
  finish(text: string): void;
  /** Whether the answer shows what a fresh render of its present text and state shows. */
  showsFreshRender(): boolean;
}

const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

const harness: MarkdownHarness = {
  async stream(text, pieceChars, intervalMs) {
    for (let at = pieceChars; at < text.length; at += pieceChars) {
      show({ content: text.slice(0, at), streaming: true });
      await pause(intervalMs);
    }
    show({ content: text, streaming: false });
  },
  async streamTo(text, end, pieceChars, intervalMs) {
    for (let at = current.content.length + pieceChars; at < end; at += pieceChars) {
      show({ content: text.slice(0, at), streaming: true });
      await pause(intervalMs);
    }
    show({ content: text.slice(0, end), streaming: true });
  },
  finish(text) {
    show({ content: text, streaming: false });
  },
  showsFreshRender() {
    const shown = document.querySelector("[data-slot=harness-answer] > .markdown-content");
    const host = document.createElement("div");
    const root = createRoot(host);
    flushSync(() => root.render(<MarkdownContent content={current.content} streaming={current.streaming} fitWidth />));
    const fresh = host.firstElementChild;
    const same = shown !== null && fresh !== null && writeDom(shown) === writeDom(fresh);
    root.unmount();
    return same;
  },
};
(window as unknown as { markdownHarness: MarkdownHarness }).markdownHarness = harness;

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <Harness />
  </StrictMode>,
);
document.title = "ready";
