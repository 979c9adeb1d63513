import { useEffect, useRef, useState, type ChangeEvent, type CompositionEvent } from "react";

export interface DebouncedSearchOptions {
  /** How long after the last change the text becomes the keyword; 0 (the default) takes it at once. */
  delayMs?: number;
  /**
   * Takes nothing while an input-method composition is open (its letters are
   * not yet the word meant); the composition's end takes the text, after the delay.
   */
  waitForComposition?: boolean;
}

/** What a `SearchInput` is given: its text, and the events that change it. */
export interface SearchFieldProps {
  value: string;
  onChange(event: ChangeEvent<HTMLInputElement>): void;
  onCompositionStart?(): void;
  onCompositionEnd?(event: CompositionEvent<HTMLInputElement>): void;
}

export interface DebouncedSearch {
  /** The search field's text as typed. */
  text: string;
  /** The trimmed text the list is searched with. */
  keyword: string;
  setText(text: string): void;
  /** Empties the field and the keyword at once. */
  clear(): void;
  /** Spread onto the `SearchInput`. */
  fieldProps: SearchFieldProps;
}

/**
 * The search of a list: the field's text, and the keyword taken from it
 * (trimmed) once the typing has paused for `delayMs`. A list that searches at
 * once (no delay, no composition wait) reads the keyword in the same render
 * as the text.
 */
export function useDebouncedSearch({ delayMs = 0, waitForComposition = false }: DebouncedSearchOptions = {}): DebouncedSearch {
  const [text, setText] = useState("");
  const [settled, setSettled] = useState("");
  const immediate = delayMs <= 0 && !waitForComposition;
  const composing = useRef(false);
  // A composition's end takes the text even when it equals what the field already held.
  const [compositionEnds, setCompositionEnds] = useState(0);

  useEffect(() => {
    if (immediate || composing.current) return;
    const timer = setTimeout(() => setSettled(text.trim()), delayMs);
    return () => clearTimeout(timer);
  }, [text, compositionEnds, delayMs, immediate]);

  const fieldProps: SearchFieldProps = { value: text, onChange: (event) => setText(event.target.value) };
  if (waitForComposition) {
    fieldProps.onCompositionStart = () => {
      composing.current = true;
    };
    fieldProps.onCompositionEnd = (event) => {
      composing.current = false;
      setText(event.currentTarget.value);
      setCompositionEnds((n) => n + 1);
    };
  }
  return {
    text,
    keyword: immediate ? text.trim() : settled,
    setText,
    clear: () => {
      setText("");
      setSettled("");
    },
    fieldProps,
  };
}
