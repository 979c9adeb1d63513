/**
 * A disclosure: a trigger button that shows and hides its content. It keeps
 * the attributes of the interface kit's other primitives (`data-state`
 * "open"/"closed", `data-disabled`, the trigger's `aria-expanded` and
 * `aria-controls`, the closed content `hidden` and its children not
 * rendered), but it never measures its content: the sidebar draws several at
 * start, and a measurement in each one's layout effect laid the whole page
 * out again before the first frame. Nothing animates a collapsible's height.
 */
import { Slot } from "@radix-ui/react-slot";
import { createContext, useCallback, useContext, useId, useState, type ComponentProps, type MouseEvent } from "react";

interface CollapsibleState {
  open: boolean;
  disabled: boolean;
  contentId: string;
  toggle: () => void;
}

const CollapsibleContext = createContext<CollapsibleState | null>(null);

function useCollapsible(part: string): CollapsibleState {
  const state = useContext(CollapsibleContext);
  if (!state) throw new Error(`${part} must be used inside Collapsible`);
  return state;
}

const stateOf = (open: boolean) => (open ? "open" : "closed");

export interface CollapsibleProps extends ComponentProps<"div"> {
  /** Open or closed as the owner says (controlled). */
  open?: boolean;
  /** The first state when the owner does not control it. */
  defaultOpen?: boolean;
  onOpenChange?: (open: boolean) => void;
  disabled?: boolean;
}

export function Collapsible({ open: openProp, defaultOpen = false, onOpenChange, disabled = false, ...props }: CollapsibleProps) {
  const [ownOpen, setOwnOpen] = useState(defaultOpen);
  const controlled = openProp !== undefined;
  const open = controlled ? openProp : ownOpen;
  const contentId = useId();
  const toggle = useCallback(() => {
    if (!controlled) setOwnOpen(!open);
    onOpenChange?.(!open);
  }, [controlled, open, onOpenChange]);
  return (
    <CollapsibleContext.Provider value={{ open, disabled, contentId, toggle }}>
      <div data-slot="collapsible" data-state={stateOf(open)} data-disabled={disabled ? "" : undefined} {...props} />
    </CollapsibleContext.Provider>
  );
}

export interface CollapsibleTriggerProps extends ComponentProps<"button"> {
  /** Gives the trigger's attributes and its click to the one child element instead of a button of its own. */
  asChild?: boolean;
}

export function CollapsibleTrigger({ asChild = false, onClick, ...props }: CollapsibleTriggerProps) {
  const { open, disabled, contentId, toggle } = useCollapsible("CollapsibleTrigger");
  const Component = asChild ? Slot : "button";
  return (
    <Component
      type="button"
      data-slot="collapsible-trigger"
      aria-controls={contentId}
      aria-expanded={open}
      data-state={stateOf(open)}
      data-disabled={disabled ? "" : undefined}
      disabled={disabled}
      {...props}
      onClick={(event: MouseEvent<HTMLButtonElement>) => {
        onClick?.(event);
        if (!event.defaultPrevented) toggle();
      }}
    />
  );
}

export function CollapsibleContent({ children, ...props }: ComponentProps<"div">) {
  const { open, disabled, contentId } = useCollapsible("CollapsibleContent");
  return (
    <div data-slot="collapsible-content" id={contentId} data-state={stateOf(open)} data-disabled={disabled ? "" : undefined} hidden={!open} {...props}>
      {open && children}
    </div>
  );
}
