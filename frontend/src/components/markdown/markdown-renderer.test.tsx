/**
 * The renderer with its processor made once must render what react-markdown
 * renders with the same plugins, overrides and address rules, text after
 * text through the same processor.
 */
import { render } from "@testing-library/react";
import type { ReactElement } from "react";
import Markdown from "react-markdown";
import rehypeHighlight from "rehype-highlight";
import rehypeKatex from "rehype-katex";
import remarkGfm from "remark-gfm";
import remarkMath from "remark-math";
import type { PluggableList } from "unified";
import { describe, expect, it } from "vitest";
import { remarkBoundedMath } from "./bounded-math";
import { katexOptions, markdownUrlTransform } from "./markdown-policy";
import { createMarkdownRenderer, type Components } from "./markdown-renderer";
import { trickyMarkdownTexts, writeDom } from "./testing/markdown-texts";

const remarkPlugins: PluggableList = [remarkGfm, [remarkMath, { singleDollarTextMath: true }], remarkBoundedMath];
const rehypePlugins: PluggableList = [
  [rehypeKatex, katexOptions],
  [rehypeHighlight, { detect: false }],
];
const components: Components = {
  pre: ({ children }) => <div className="code">{children}</div>,
  a: ({ href, children }) => (href ? <a href={href}>{children}</a> : <span className="plain-link">{children}</span>),
  td: "th",
};

function html(element: ReactElement): string {
  const { container, unmount } = render(<div>{element}</div>);
  const written = writeDom(container.firstElementChild!);
  unmount();
  return written;
}

describe("createMarkdownRenderer", () => {
  const renderAnswer = createMarkdownRenderer({ remarkPlugins: remarkPlugins, rehypePlugins: rehypePlugins });
  const renderPlain = createMarkdownRenderer({});

  it.each(trickyMarkdownTexts)("renders %s as react-markdown does", (_name, text) => {
    const expected = html(
      <Markdown remarkPlugins={remarkPlugins} rehypePlugins={rehypePlugins} components={components} urlTransform={markdownUrlTransform}>
        {text}
      </Markdown>,
    );
    expect(html(renderAnswer(text, components, markdownUrlTransform))).toBe(expected);
    expect(html(renderPlain(text, components, markdownUrlTransform))).toBe(html(<Markdown components={components} urlTransform={markdownUrlTransform}>{text}</Markdown>));
  });
});
