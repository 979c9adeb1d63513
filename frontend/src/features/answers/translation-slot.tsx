/**
 * Where a card's question and answer meet translation. The translation
 * feature provides a renderer (its `TranslatedBlock`) through
 * `AnswerTranslationProvider`; without one the text shows as it is.
 */
import { createContext, useContext, type ReactNode } from "react";

export interface TranslatedBlockProps {
  kind: "question" | "answer";
  /** The source text of the block. */
  text: string;
  /** The text is complete (a translation may be requested). */
  complete: boolean;
  /** The block may be translated at all. */
  eligible: boolean;
  /** The text size of the original, which its translation takes too (the renderer's default when absent). */
  fontSizePx?: number;
  isMobile?: boolean;
  children: ReactNode;
}

export type TranslatedBlockRenderer = (props: TranslatedBlockProps) => ReactNode;

const passThrough: TranslatedBlockRenderer = ({ children }) => children;

const TranslationSlot = createContext<TranslatedBlockRenderer>(passThrough);

export function AnswerTranslationProvider({ render, children }: { render: TranslatedBlockRenderer; children: ReactNode }) {
  return <TranslationSlot.Provider value={render}>{children}</TranslationSlot.Provider>;
}

export function TranslatedSlot(props: TranslatedBlockProps) {
  const render = useContext(TranslationSlot);
  return <>{render(props)}</>;
}
