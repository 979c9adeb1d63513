import * as LabelPrimitive from "@radix-ui/react-label";
import type { ComponentProps } from "react";
import { mergeClassNames } from "./merge-class-names";

/** Dims when its peer control (a preceding sibling with class "peer") is disabled. */
export function Label({ className, ...props }: ComponentProps<typeof LabelPrimitive.Root>) {
  return (
    <LabelPrimitive.Root
      data-slot="label"
      className={mergeClassNames(
        "flex items-center gap-2 text-sm font-medium leading-none select-none peer-disabled:cursor-not-allowed peer-disabled:opacity-50 group-data-[disabled=true]:pointer-events-none group-data-[disabled=true]:opacity-50",
        className,
      )}
      {...props}
    />
  );
}
