import * as MenuPrimitive from "@radix-ui/react-dropdown-menu";
import { Check } from "lucide-react";
import type { ComponentProps } from "react";
import { mergeClassNames } from "./merge-class-names";

/**
 * A menu of actions or choices: arrow keys move between its entries (skipping
 * disabled ones), Home and End go to the first and the last, typing a letter
 * goes to the next entry that starts with it, Escape closes it and gives the
 * focus back to its trigger.
 */
export const DropdownMenu = (props: ComponentProps<typeof MenuPrimitive.Root>) => <MenuPrimitive.Root {...props} />;
export const DropdownMenuTrigger = (props: ComponentProps<typeof MenuPrimitive.Trigger>) => (
  <MenuPrimitive.Trigger data-slot="dropdown-menu-trigger" {...props} />
);
export const DropdownMenuRadioGroup = (props: ComponentProps<typeof MenuPrimitive.RadioGroup>) => (
  <MenuPrimitive.RadioGroup data-slot="dropdown-menu-radio-group" {...props} />
);

/** Below its trigger, aligned to its start by default, 4 px away. */
export function DropdownMenuContent({ className, align = "start", sideOffset = 4, ...props }: ComponentProps<typeof MenuPrimitive.Content>) {
  return (
    <MenuPrimitive.Portal>
      <MenuPrimitive.Content
        data-slot="dropdown-menu-content"
        align={align}
        sideOffset={sideOffset}
        className={mergeClassNames(
          "z-50 flex min-w-32 flex-col rounded-md border bg-popover p-1 text-popover-foreground shadow-md outline-hidden data-[state=open]:animate-in data-[state=open]:fade-in-0 data-[state=open]:zoom-in-95 data-[state=closed]:animate-out data-[state=closed]:fade-out-0 data-[state=closed]:zoom-out-95",
          className,
        )}
        {...props}
      />
    </MenuPrimitive.Portal>
  );
}

export function DropdownMenuLabel({ className, ...props }: ComponentProps<typeof MenuPrimitive.Label>) {
  return <MenuPrimitive.Label data-slot="dropdown-menu-label" className={mergeClassNames("px-2 py-1.5 text-xs font-medium text-muted-foreground", className)} {...props} />;
}

const itemClass =
  "flex items-center gap-2 rounded px-2 py-1.5 text-left text-sm outline-none hover:bg-accent data-[highlighted]:bg-accent disabled:pointer-events-none disabled:opacity-50";

// Entries are buttons: a disabled entry is a disabled button, to the pointer and to assistive technology alike.

export function DropdownMenuItem({ className, disabled, children, ...props }: ComponentProps<typeof MenuPrimitive.Item>) {
  return (
    <MenuPrimitive.Item data-slot="dropdown-menu-item" disabled={disabled} asChild {...props}>
      <button type="button" disabled={disabled} className={mergeClassNames(itemClass, className)}>
        {children}
      </button>
    </MenuPrimitive.Item>
  );
}

/** A choice of its radio group; the chosen one shows a check mark at its start (the others keep its room). */
export function DropdownMenuRadioItem({ className, disabled, children, ...props }: ComponentProps<typeof MenuPrimitive.RadioItem>) {
  return (
    <MenuPrimitive.RadioItem data-slot="dropdown-menu-radio-item" disabled={disabled} asChild {...props}>
      <button type="button" disabled={disabled} className={mergeClassNames("group", itemClass, className)}>
        <Check className="size-3.5 shrink-0 group-data-[state=unchecked]:invisible" aria-hidden />
        {children}
      </button>
    </MenuPrimitive.RadioItem>
  );
}
