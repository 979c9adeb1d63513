/**
 * Keeps heavy formulae away from the typesetter. A formula longer than
 * `maxFormulaLength` characters, or nested deeper than `maxFormulaNesting`
 * levels (braces, `\left … \right` and `\begin … \end` groups), costs the
 * page far more than a few tens of milliseconds to typeset and lay out; such
 * a formula is shown as code instead, and the rest of the answer renders as
 * usual. Runs after the math syntax plugin and before the typesetter.
 */

export const maxFormulaLength = 1000;
export const maxFormulaNesting = 16;

/** True when the formula is short and shallow enough to typeset. */
export function isFormulaWithinBounds(tex: string): boolean {
  if (tex.length > maxFormulaLength) return false;
  let depth = 0;
  let deepest = 0;
  for (let i = 0; i < tex.length; i++) {
    const c = tex[i];
    let step = 0;
    if (c === "\\") {
      // An escaped brace or backslash is text, not a group.
      const next = tex[i + 1];
      if (next === "{" || next === "}" || next === "\\") {
        i++;
        continue;
      }
      if (tex.startsWith("left", i + 1) || tex.startsWith("begin", i + 1)) step = 1;
      else if (tex.startsWith("right", i + 1) || tex.startsWith("end", i + 1)) step = -1;
    } else if (c === "{") {
      step = 1;
    } else if (c === "}") {
      step = -1;
    }
    depth = Math.max(0, depth + step);
    if (depth > deepest) {
      deepest = depth;
      if (deepest > maxFormulaNesting) return false;
    }
  }
  return true;
}

interface MdNode {
  type: string;
  value?: string;
  lang?: string | null;
  meta?: string | null;
  data?: unknown;
  position?: unknown;
  children?: MdNode[];
}

function boundedNode(node: MdNode): MdNode | null {
  if ((node.type !== "math" && node.type !== "inlineMath") || typeof node.value !== "string") return null;
  if (isFormulaWithinBounds(node.value)) return null;
  // A fresh node without the math node's rendering data, which would hand
  // it to the typesetter anyway.
  return node.type === "math"
    ? { type: "code", lang: null, meta: null, value: node.value, position: node.position }
    : { type: "inlineCode", value: node.value, position: node.position };
}

/** The remark plugin: replaces formulae beyond the bounds with code. */
export function remarkBoundedMath() {
  return (tree: MdNode) => {
    const pending: MdNode[] = [tree];
    while (pending.length > 0) {
      const node = pending.pop()!;
      const children = node.children;
      if (!children) continue;
      for (let i = 0; i < children.length; i++) {
        const replacement = boundedNode(children[i]!);
        if (replacement) children[i] = replacement;
        else pending.push(children[i]!);
      }
    }
  };
}
