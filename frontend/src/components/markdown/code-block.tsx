import { Children, isValidElement, type ReactNode } from "react";
import { mergeClassNames } from "@/components/ui";
import { CopyButton } from "./copy-button";

/** The plain text of rendered children: strings and numbers concatenated, elements by their children. */
export function plainTextOf(children: ReactNode): string {
  let out = "";
  Children.forEach(children, (child) => {
    if (typeof child === "string" || typeof child === "number") out += String(child);
    else if (isValidElement<{ children?: ReactNode }>(child)) out += plainTextOf(child.props.children);
  });
  return out;
}

export interface CodeBlockProps {
  children?: ReactNode;
  className?: string;
  isMobile?: boolean;
  /** The Markdown has an explicit font size: the block inherits it. */
  inheritFontSize?: boolean;
}

/** A preformatted block with a copy button at its top right. */
export function CodeBlock({ children, className, isMobile = false, inheritFontSize = false }: CodeBlockProps) {
  return (
    <div className="group relative my-3">
      <CopyButton
        text={plainTextOf(children)}
        className="absolute top-1.5 right-1.5 z-10 bg-slate-800/80 text-slate-200 hover:bg-slate-700 hover:text-white"
      />
      <pre
        className={mergeClassNames(
          "markdown-code overflow-x-auto rounded-md bg-slate-900 p-3 pr-20 text-slate-100 break-words whitespace-pre-wrap",
          inheritFontSize ? "text-[length:inherit]" : isMobile ? "text-xs" : "text-sm",
          className,
        )}
      >
        {children}
      </pre>
    </div>
  );
}
