/**
 * `MarkdownContent`: renders answers, translations and the sync viewer's
 * answers as Markdown (GitHub-flavoured, math, highlighted code) while they
 * stream. Raw HTML in the text is shown as text, never as markup. The
 * "plain" rules (resume diagnoses) take Markdown as it is written, without
 * those extensions: no tables, formulae or highlighted code.
 *
 * Cost control while streaming: the text re-renders at most every 80 ms,
 * and it is rendered as top-level blocks of which only the last (the one
 * still growing) renders again; finished blocks are memoised, and each
 * render splits only the end of the text again (the blocks before stay the
 * previous split's). Every block goes through the one processor of its
 * rules (markdown-renderer), whose plugins were attached once.
 */
import "katex/dist/katex.min.css";
import "./markdown.css";
import { memo, useMemo, useRef, type ReactNode } from "react";
import type { PluggableList } from "unified";
import rehypeHighlight from "rehype-highlight";
import rehypeKatex from "rehype-katex";
import remarkGfm from "remark-gfm";
import remarkMath from "remark-math";
import { mergeClassNames } from "@/components/ui";
import { remarkBoundedMath } from "./bounded-math";
import { boundMarkdownNesting, remarkBoundedNesting } from "./bounded-nesting";
import { CodeBlock, plainTextOf } from "./code-block";
import { externalLinkClickHandler, safeExternalUrl } from "./external-link";
import { MarkdownErrorBoundary } from "./markdown-error-boundary";
import { splitMarkdownBlocks, type MarkdownBlocks } from "./markdown-blocks";
import { katexOptions, markdownUrlTransform } from "./markdown-policy";
import { createMarkdownRenderer, type Components, type RenderMarkdown } from "./markdown-renderer";
import { prepareStreamingMarkdown } from "./prepare-streaming-markdown";
import { useThrottledValue } from "./use-throttled-value";

export const streamingRenderIntervalMs = 80;

export interface MarkdownContentProps {
  content: string;
  streaming?: boolean;
  /** Tables take the column's width instead of scrolling sideways. */
  fitWidth?: boolean;
  isMobile?: boolean;
  /** The answer font size of the window settings, in pixels. */
  fontSizePx?: number;
  className?: string;
  /** "answer" (the default): GitHub-flavoured Markdown with formulae and highlighted code; "plain": none of those extensions. */
  rules?: MarkdownRules;
}

export type MarkdownRules = "answer" | "plain";

// Structure nested beyond the bound is shown as text (see bounded-nesting); formulae beyond the length and nesting bounds as code (see bounded-math).
const remarkPlugins: PluggableList = [remarkBoundedNesting, remarkGfm, [remarkMath, { singleDollarTextMath: true }], remarkBoundedMath];
const plainRemarkPlugins: PluggableList = [remarkBoundedNesting];
const rehypePlugins: PluggableList = [
  [rehypeKatex, katexOptions],
  // Only fences that name a language are highlighted; unknown languages stay plain.
  [rehypeHighlight, { detect: false }],
];
const renderers: Partial<Record<MarkdownRules, RenderMarkdown>> = {};

/** The renderer of the rules, made on first use and then shared by every text. */
function rendererOf(rules: MarkdownRules): RenderMarkdown {
  return (renderers[rules] ??= createMarkdownRenderer(rules === "answer" ? { remarkPlugins, rehypePlugins } : { remarkPlugins: plainRemarkPlugins }));
}

interface ElementOptions {
  hasFontSize: boolean;
  isMobile: boolean;
  fitWidth: boolean;
}

function isBlockCode(className: string | undefined, children: ReactNode): boolean {
  if (className && /(?:^|\s)language-/.test(className)) return true;
  return plainTextOf(children).replace(/\n$/, "").includes("\n");
}

/** The element overrides; built once per combination of font-size presence, layout and fit-width. */
function buildComponents({ hasFontSize, isMobile, fitWidth }: ElementOptions): Components {
  return {
    pre: ({ children }) => (
      <CodeBlock isMobile={isMobile} inheritFontSize={hasFontSize}>
        {children}
      </CodeBlock>
    ),
    code: ({ className, children }) =>
      isBlockCode(className, children) ? (
        <code className={mergeClassNames("font-mono", hasFontSize ? "text-[0.95em]" : isMobile ? "text-xs" : "text-sm", className)}>{children}</code>
      ) : (
        <code className="rounded bg-muted px-1 py-0.5 font-mono text-[0.9em]">{children}</code>
      ),
    table: ({ children }) => (
      <div className={mergeClassNames("my-3", fitWidth ? "w-full" : "overflow-x-auto")}>
        <table className={mergeClassNames("border-collapse", fitWidth ? "w-full table-fixed" : "w-max", hasFontSize && "text-[length:inherit]")}>
          {children}
        </table>
      </div>
    ),
    th: ({ children, style }) => (
      <th style={style} className="border border-border bg-muted px-2 py-1 text-left font-semibold break-words">
        {children}
      </th>
    ),
    td: ({ children, style }) => (
      <td style={style} className="border border-border px-2 py-1 align-top break-words">
        {children}
      </td>
    ),
    a: ({ href, children }) => {
      const url = safeExternalUrl(href);
      if (!url) return <span className="markdown-plain-link">{children}</span>;
      return (
        <a href={url} target="_blank" rel="noreferrer noopener" onClick={externalLinkClickHandler(url)} className="text-primary underline underline-offset-2">
          {children}
        </a>
      );
    },
    img: ({ src, alt }) => {
      if (typeof src !== "string" || src === "") return alt ? <span className="markdown-image-alt">{alt}</span> : null;
      return <img src={src} alt={alt ?? ""} loading="lazy" referrerPolicy="no-referrer" className="my-2 inline-block max-w-full rounded" />;
    },
    input: ({ type, checked }) => (type === "checkbox" ? <input type="checkbox" checked={Boolean(checked)} disabled readOnly className="mr-1.5 align-middle" /> : null),
  };
}

interface BlockProps {
  text: string;
  components: Components;
  rules: MarkdownRules;
}

/** One top-level block; re-renders only when its text (or the overrides) change. */
const MarkdownBlock = memo(function MarkdownBlock({ text, components, rules }: BlockProps) {
  return rendererOf(rules)(boundMarkdownNesting(text), components, markdownUrlTransform);
});

export interface MarkdownViewProps extends Omit<MarkdownContentProps, "content"> {
  /** The text to render now (already throttled). */
  text: string;
  /** Render as one block (no memoisation of finished blocks). */
  wholeText?: boolean;
}

/** The renderer without the throttle (the benchmark drives it with the throttle's output). */
export function MarkdownView({ text, streaming = false, fitWidth = false, isMobile = false, fontSizePx, className, wholeText = false, rules = "answer" }: MarkdownViewProps) {
  // The last split, which the next split of a growing text continues.
  const lastSplit = useRef<MarkdownBlocks | undefined>(undefined);
  const blocks = useMemo(() => {
    if (wholeText) return text === "" ? [] : [prepareStreamingMarkdown(text, streaming)];
    const split = splitMarkdownBlocks(text, lastSplit.current);
    lastSplit.current = { text, blocks: split };
    // An open fence or formula can only be in the last block.
    return streaming && split.length > 0 ? [...split.slice(0, -1), prepareStreamingMarkdown(split[split.length - 1]!, true)] : split;
  }, [text, streaming, wholeText]);
  const hasFontSize = fontSizePx !== undefined;
  const components = useMemo(() => buildComponents({ hasFontSize, isMobile, fitWidth }), [hasFontSize, isMobile, fitWidth]);
  return (
    <div
      className={mergeClassNames(
        "markdown-content min-w-0 leading-relaxed",
        fitWidth && "markdown-fit [overflow-wrap:anywhere]",
        !hasFontSize && "text-sm",
        className,
      )}
      style={hasFontSize ? { fontSize: `${fontSizePx}px` } : undefined}
    >
      {blocks.map((block, index) => (
        <MarkdownBlock key={index} text={block} components={components} rules={rules} />
      ))}
    </div>
  );
}

export function MarkdownContent({ content, streaming = false, ...rest }: MarkdownContentProps) {
  const shown = useThrottledValue(content, streamingRenderIntervalMs, streaming);
  return (
    <MarkdownErrorBoundary content={content}>
      <MarkdownView text={shown} streaming={streaming} {...rest} />
    </MarkdownErrorBoundary>
  );
}
