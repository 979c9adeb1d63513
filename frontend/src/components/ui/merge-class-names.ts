import { clsx, type ClassValue } from "clsx";
import { twMerge } from "tailwind-merge";

/**
 * Joins conditional class values (texts, arrays, objects of flags) and
 * resolves conflicting utility classes so that the later one wins. Kit
 * components pass their own classes first and the caller's `className` last.
 */
export function mergeClassNames(...values: ClassValue[]): string {
  return twMerge(clsx(values));
}

/**
 * Builds the class-merging tables (the library builds them on its first
 * call, a large part of what that call costs) without merging anything. The
 * start calls it while it waits for the host, so the first render does not
 * pay for them.
 */
export function prepareClassNameMerging(): void {
  twMerge("");
}
