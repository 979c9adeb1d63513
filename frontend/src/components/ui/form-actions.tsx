import { useFormState } from "react-hook-form";
import type { ComponentProps } from "react";
import { Button } from "./button";

export interface FormSubmitButtonProps extends Omit<ComponentProps<typeof Button>, "type"> {
  /** The save this form starts is on its way. */
  pending?: boolean;
}

/**
 * The submit button of a kit form (inside `Form`). Disabled when `disabled`
 * says so, while the save is `pending`, and also while the form is
 * submitting: that shows at once, the save's pending state only a moment
 * later, after a second click could land.
 */
export function FormSubmitButton({ pending = false, disabled = false, ...props }: FormSubmitButtonProps) {
  const { isSubmitting } = useFormState();
  return <Button type="submit" disabled={disabled || pending || isSubmitting} {...props} />;
}
