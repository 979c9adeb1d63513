/**
 * A test-only page for the browser end-to-end tests of the answer renderer:
 * `MarkdownContent` as the answer cards use it, fed by the test through
 * `window.markdownHarness`. Built by e2e/markdown-harness/build.ts into a
 * temporary folder; never ships in dist/.
 */
import { StrictMode, useEffect, useState } from "react";
import { createRoot } from "react-dom/client";
import { MarkdownContent } from "@/components/markdown";

interface Shown {
  content: string;
  streaming: boolean;
}

let show: (next: Shown) => void = () => {};

function Harness() {
  const [shown, setShown] = useState<Shown>({ content: "", streaming: false });
  useEffect(() => {
    show = setShown;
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
}

const harness: MarkdownHarness = {
  async stream(text, pieceChars, intervalMs) {
    for (let at = pieceChars; at < text.length; at += pieceChars) {
      show({ content: text.slice(0, at), streaming: true });
      await new Promise((resolve) => setTimeout(resolve, intervalMs));
    }
    show({ content: text, streaming: false });
  },
};
(window as unknown as { markdownHarness: MarkdownHarness }).markdownHarness = harness;

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <Harness />
  </StrictMode>,
);
document.title = "ready";
