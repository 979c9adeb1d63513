/**
 * The host's scroll commands on the viewer: a distance in pixels (or pages
 * of 0.8 window heights), applied to the first scrollable element around the
 * feed that can move, else to the document.
 */
import type { ScrollCommand } from "./sync-viewer-controller";

export function scrollDistance(command: ScrollCommand, windowHeight: number): number {
  const raw = command.unit === "page" ? windowHeight * command.amount * 0.8 : command.amount;
  const distance = Math.max(1, Math.abs(raw));
  return command.direction === "up" ? -distance : distance;
}

function scrollable(element: Element): boolean {
  const overflow = getComputedStyle(element).overflowY;
  return overflow === "auto" || overflow === "scroll" || overflow === "overlay";
}

/** Moves `element` by `distance` when its position can change; reports whether it moved. */
function tryScroll(element: Element, distance: number): boolean {
  const max = element.scrollHeight - element.clientHeight;
  const next = Math.min(max, Math.max(0, element.scrollTop + distance));
  if (next === element.scrollTop) return false;
  element.scrollTop = next;
  return true;
}

export function scrollViewer(command: ScrollCommand, content: HTMLElement | null): void {
  const distance = scrollDistance(command, window.innerHeight);
  if (command.target === "window") {
    window.scrollBy({ top: distance });
    return;
  }
  const tried = new Set<Element>();
  for (let element = content?.parentElement ?? null; element; element = element.parentElement) {
    if (!scrollable(element)) continue;
    tried.add(element);
    if (tryScroll(element, distance)) return;
  }
  for (const element of [document.scrollingElement, document.documentElement, document.body]) {
    if (!element || tried.has(element)) continue;
    tried.add(element);
    if (tryScroll(element, distance)) return;
  }
  const fallback = document.scrollingElement ?? document.documentElement ?? document.body;
  if (fallback) fallback.scrollTop += distance;
  else window.scrollBy({ top: distance });
}
