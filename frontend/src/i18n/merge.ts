/**
 * Merging of text modules into one namespace. A namespace may be written in
 * several modules (one per feature); they are merged deeply, so two modules
 * may each add keys to the same group. A key that two modules both define, or
 * that one module makes a text and another a group, is a mistake that would
 * silently lose a text, so the merge refuses it.
 */

type TextNode = string | readonly string[] | TextGroup;
export interface TextGroup {
  readonly [key: string]: TextNode;
}

type Intersect<T extends readonly unknown[]> = T extends readonly [infer Head, ...infer Rest] ? Head & Intersect<Rest> : unknown;

function isGroup(node: TextNode): node is TextGroup {
  return typeof node === "object" && node !== null && !Array.isArray(node);
}

function mergeInto(target: Record<string, TextNode>, source: TextGroup, path: string): void {
  for (const [key, value] of Object.entries(source)) {
    const keyPath = path ? `${path}.${key}` : key;
    const existing = target[key];
    if (existing === undefined) {
      target[key] = isGroup(value) ? mergeGroups([value], keyPath) : value;
    } else if (isGroup(existing) && isGroup(value)) {
      mergeInto(existing as Record<string, TextNode>, value, keyPath);
    } else {
      throw new Error(`The text key "${keyPath}" is defined twice`);
    }
  }
}

function mergeGroups(parts: readonly TextGroup[], path: string): Record<string, TextNode> {
  const merged: Record<string, TextNode> = {};
  for (const part of parts) mergeInto(merged, part, path);
  return merged;
}

/**
 * Merges the modules of one namespace into one group, keys of every module
 * kept; `name` names the namespace in the error about a key defined twice.
 */
export function mergeTexts<T extends readonly TextGroup[]>(name: string, ...parts: T): Intersect<T> {
  return mergeGroups(parts, name) as Intersect<T>;
}
