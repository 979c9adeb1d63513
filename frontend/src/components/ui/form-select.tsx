import type { ReactNode } from "react";
import { FormControl } from "./form";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "./select";

/** The form value that stands for "nothing chosen". */
export const noChoice = "";
/** The select's own value for it: a select item cannot carry an empty value. */
const noChoiceItem = "none";

export interface FormSelectChoice {
  value: string;
  /** Shown in the list and, when chosen, in the trigger (a text, or for example an icon with its text). */
  label: ReactNode;
}

export interface FormSelectProps {
  value: string;
  onChange(value: string): void;
  choices: readonly FormSelectChoice[];
  /** The label of the first entry, which stands for `noChoice`; without it there is no such entry. */
  none?: string;
  disabled?: boolean;
  triggerClassName?: string;
}

/**
 * The kit's select as the control of a form field (inside `FormItem`): the
 * trigger takes the field's id, so the field's label names it.
 */
export function FormSelect({ value, onChange, choices, none, disabled, triggerClassName }: FormSelectProps) {
  return (
    <Select
      value={value === noChoice && none !== undefined ? noChoiceItem : value}
      onValueChange={(next) => onChange(next === noChoiceItem && none !== undefined ? noChoice : next)}
      disabled={disabled}
    >
      <FormControl>
        <SelectTrigger className={triggerClassName}>
          <SelectValue />
        </SelectTrigger>
      </FormControl>
      <SelectContent>
        {none !== undefined && <SelectItem value={noChoiceItem}>{none}</SelectItem>}
        {choices.map((choice) => (
          <SelectItem key={choice.value} value={choice.value}>
            {choice.label}
          </SelectItem>
        ))}
      </SelectContent>
    </Select>
  );
}
