/**
 * Markdown to React elements through one processor per set of plugins, made
 * once. It does what react-markdown's `Markdown` does on each render: parse,
 * run the plugins, show raw HTML as text, pass every address through the
 * URL transform and turn the tree into elements. react-markdown, though,
 * makes a new processor on every render and so attaches every plugin again
 * (remark-gfm builds its syntax extensions, rehype-highlight a highlighter
 * with all its grammars, which compiles a grammar again on its first use);
 * a streaming answer renders its last block every 80 ms, where that set-up
 * cost as much as the block itself.
 */
import type { Element, Root } from "hast";
import { toJsxRuntime, type Components as JsxComponents } from "hast-util-to-jsx-runtime";
import { urlAttributes } from "html-url-attributes";
import type { ComponentType, JSX, ReactElement } from "react";
import { Fragment, jsx, jsxs } from "react/jsx-runtime";
import remarkParse from "remark-parse";
import remarkRehype from "remark-rehype";
import { unified, type PluggableList } from "unified";
import { visit } from "unist-util-visit";
import { VFile } from "vfile";

/** Element overrides: a tag name's element is rendered by the component (or as another tag). */
export type Components = {
  [Tag in keyof JSX.IntrinsicElements]?: ComponentType<JSX.IntrinsicElements[Tag]> | keyof JSX.IntrinsicElements;
};

/** The address an attribute keeps (`href` of a link, `src` of an image…); null or undefined drops it. */
export type UrlTransform = (url: string, key: string, node: Readonly<Element>) => string | null | undefined;

export interface MarkdownRendererOptions {
  remarkPlugins?: PluggableList;
  rehypePlugins?: PluggableList;
}

export type RenderMarkdown = (text: string, components: Components, urlTransform: UrlTransform) => ReactElement;

export function createMarkdownRenderer({ remarkPlugins = [], rehypePlugins = [] }: MarkdownRendererOptions): RenderMarkdown {
  const processor = unified()
    .use(remarkParse)
    .use(remarkPlugins)
    // Raw HTML comes through as "raw" nodes, which become text below.
    .use(remarkRehype, { allowDangerousHtml: true })
    .use(rehypePlugins)
    .freeze();
  return (text, components, urlTransform) => {
    const file = new VFile(text);
    const tree = processor.runSync(processor.parse(file), file) as Root;
    visit(tree, (node, index, parent) => {
      if (node.type === "raw" && parent && typeof index === "number") {
        parent.children[index] = { type: "text", value: node.value };
        return index;
      }
      if (node.type === "element") {
        for (const [key, tags] of Object.entries(urlAttributes)) {
          if (Object.hasOwn(node.properties, key) && (tags === null || tags.includes(node.tagName))) {
            node.properties[key] = urlTransform(String(node.properties[key] || ""), key, node);
          }
        }
      }
      return undefined;
    });
    // The overrides read only their props, so the hast nodes are not passed to them.
    return toJsxRuntime(tree, { Fragment, components: components as Partial<JsxComponents>, ignoreInvalidStyle: true, jsx, jsxs, passKeys: true });
  };
}
