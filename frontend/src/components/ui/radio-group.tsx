import * as RadioGroupPrimitive from "@radix-ui/react-radio-group";
import type { ComponentProps } from "react";
import { mergeClassNames } from "./merge-class-names";

/**
 * A group of choices of which one is on. The group is one stop of the Tab
 * key (the chosen choice, or the first); the arrow keys move to the next or
 * the previous choice and choose it (round at the ends, skipping disabled
 * ones); Space chooses the focused one.
 */
export function RadioGroup({ className, ...props }: ComponentProps<typeof RadioGroupPrimitive.Root>) {
  return <RadioGroupPrimitive.Root data-slot="radio-group" className={className} {...props} />;
}

/**
 * One choice, a button carrying `data-state` "checked" or "unchecked". It has
 * no look of its own beyond the focus ring: the caller styles it, or gives it
 * a kit button (`asChild`).
 */
export function RadioGroupItem({ className, ...props }: ComponentProps<typeof RadioGroupPrimitive.Item>) {
  return (
    <RadioGroupPrimitive.Item
      data-slot="radio-group-item"
      className={mergeClassNames("outline-none focus-visible:ring-[3px] focus-visible:ring-ring/50 disabled:cursor-not-allowed disabled:opacity-50", className)}
      {...props}
    />
  );
}
