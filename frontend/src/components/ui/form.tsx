import type * as LabelPrimitive from "@radix-ui/react-label";
import { Slot } from "@radix-ui/react-slot";
import { createContext, useContext, useId, type ComponentProps } from "react";
import {
  Controller,
  FormProvider,
  useFormContext,
  useFormState,
  type ControllerProps,
  type FieldPath,
  type FieldValues,
} from "react-hook-form";
import { Label } from "./label";
import { mergeClassNames } from "./merge-class-names";

/** The form's state for its subtree (react-hook-form's provider). */
export const Form = FormProvider;

const FormFieldContext = createContext<{ name: string } | null>(null);
const FormItemContext = createContext<{ id: string; controlId?: string } | null>(null);

/** Names the field for its subtree. */
export function FormField<TFieldValues extends FieldValues = FieldValues, TName extends FieldPath<TFieldValues> = FieldPath<TFieldValues>>(
  props: ControllerProps<TFieldValues, TName>,
) {
  return (
    <FormFieldContext.Provider value={{ name: props.name }}>
      <Controller {...props} />
    </FormFieldContext.Provider>
  );
}

/** The current field's ids and state; only inside a `FormField`. */
export function useFormField() {
  const field = useContext(FormFieldContext);
  const item = useContext(FormItemContext);
  const { getFieldState } = useFormContext();
  const formState = useFormState({ name: field?.name });
  if (!field) throw new Error("useFormField should be used within <FormField>");
  const id = item?.id ?? field.name;
  const controlId = item?.controlId;
  return {
    id,
    name: field.name,
    formItemId: controlId ?? `${id}-form-item`,
    formDescriptionId: `${controlId ?? id}-form-item-description`,
    formMessageId: `${controlId ?? id}-form-item-message`,
    ...getFieldState(field.name, formState),
  };
}

/**
 * Creates the id from which the control, description and message ids derive;
 * `controlId` gives the control a fixed id instead (the label still names it).
 */
export function FormItem({ className, controlId, ...props }: ComponentProps<"div"> & { controlId?: string }) {
  const id = useId();
  return (
    <FormItemContext.Provider value={{ id, controlId }}>
      <div data-slot="form-item" className={mergeClassNames("grid gap-2", className)} {...props} />
    </FormItemContext.Provider>
  );
}

/** Turns to the destructive colour when the field has an error. */
export function FormLabel({ className, ...props }: ComponentProps<typeof LabelPrimitive.Root>) {
  const { error, formItemId } = useFormField();
  return (
    <Label
      data-slot="form-label"
      data-error={!!error}
      className={mergeClassNames("data-[error=true]:text-destructive", className)}
      htmlFor={formItemId}
      {...props}
    />
  );
}

/** Gives the control its id, `aria-describedby` (description, plus message on error) and `aria-invalid`. */
export function FormControl(props: ComponentProps<typeof Slot>) {
  const { error, formItemId, formDescriptionId, formMessageId } = useFormField();
  return (
    <Slot
      data-slot="form-control"
      id={formItemId}
      aria-describedby={error ? `${formDescriptionId} ${formMessageId}` : formDescriptionId}
      aria-invalid={!!error}
      {...props}
    />
  );
}

export function FormDescription({ className, ...props }: ComponentProps<"p">) {
  const { formDescriptionId } = useFormField();
  return <p data-slot="form-description" id={formDescriptionId} className={mergeClassNames("text-sm text-muted-foreground", className)} {...props} />;
}

/** The field's error message, or the children when there is none. */
export function FormMessage({ className, children, ...props }: ComponentProps<"p">) {
  const { error, formMessageId } = useFormField();
  const body = error ? String(error.message ?? "") : children;
  if (!body) return null;
  return (
    <p data-slot="form-message" id={formMessageId} className={mergeClassNames("text-sm text-destructive", className)} {...props}>
      {body}
    </p>
  );
}
