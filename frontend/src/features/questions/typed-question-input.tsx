/**
 * The typed-question input of a running session: the text becomes a card
 * whose question has already ended, so its answer is requested at once.
 * The input is cleared only when a card was made (blank text makes none).
 */
import { useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { Button, Input } from "@/components/ui";

export interface TypedQuestionInputProps {
  /** Makes the card; false when the text was blank. */
  onSubmit: (text: string) => boolean;
  disabled?: boolean;
}

export function TypedQuestionInput({ onSubmit, disabled = false }: TypedQuestionInputProps) {
  const { t } = useTranslation();
  const [text, setText] = useState("");
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (onSubmit(text)) setText("");
  };
  return (
    <form data-slot="typed-question" className="flex gap-2" onSubmit={submit}>
      <Input
        value={text}
        disabled={disabled}
        placeholder={t("interview.input.placeholder")}
        aria-label={t("interview.input.placeholder")}
        onChange={(event) => setText(event.target.value)}
      />
      <Button type="submit" disabled={disabled || text.trim() === ""}>
        {t("interview.input.send")}
      </Button>
    </form>
  );
}
