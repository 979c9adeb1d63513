/**
 * The text of one entry of the question outline: a short, single-line form
 * of a card's question, cut to fit the panel.
 */
import type { SessionMessage } from "@/features/questions/session-message";

export interface OutlineEntryLayout {
  /** The narrow (phone-sized) layout. */
  narrow: boolean;
  /** The outline panel is open (not collapsed). */
  panelOpen: boolean;
}

/** Cut lengths in characters. */
export const outlineLimits = { open: 45, collapsed: 28, narrowOpen: 100 } as const;

/**
 * Text without letters (Chinese, figures) is wider per character, so its
 * limits are 0.7 times the others, rounded down.
 */
const denseFactor = 0.7;
const probeLength = 10;

function isDense(chars: readonly string[]): boolean {
  return !chars.slice(0, probeLength).some((c) => /[A-Za-z_]/.test(c));
}

/** The question as plain text: an HTML question (screenshot cards) loses its markup. */
function plainQuestion(card: Pick<SessionMessage, "question" | "questionIsHtml">): string {
  const text = card.questionIsHtml === true ? card.question.replace(/<[^>]*>/g, " ") : card.question;
  return text.replace(/\s+/g, " ").trim();
}

export function outlineEntryText(card: Pick<SessionMessage, "question" | "questionIsHtml" | "images">, layout: OutlineEntryLayout): string {
  const images = card.images?.length ?? 0;
  if (images > 0) return `Image message (${images})`;
  const text = plainQuestion(card);
  if (text === "") return "No content";
  // Whole code points, so a character outside the basic plane is never split.
  const chars = Array.from(text);
  let limit: number;
  if (layout.narrow && layout.panelOpen) limit = outlineLimits.narrowOpen;
  else {
    limit = layout.panelOpen ? outlineLimits.open : outlineLimits.collapsed;
    if (isDense(chars)) limit = Math.floor(limit * denseFactor);
  }
  return chars.length > limit ? `${chars.slice(0, limit).join("")}...` : text;
}
