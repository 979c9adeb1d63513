import { LogInIcon } from "lucide-react";
import { lazy, Suspense, useState, type ReactNode } from "react";
import { Button, Dialog, DialogContent, DialogTitle, mergeClassNames } from "@/components/ui";

// The card (its forms, checks and the form library) loads when a dialog first
// opens: a guest's first page shows only the prompt.
const SignInCard = lazy(() => import("./sign-in-card").then((module) => ({ default: module.SignInCard })));

export const DEFAULT_SIGN_IN_TITLE = "Sign in to continue";
export const DEFAULT_SIGN_IN_DESCRIPTION = "Sign in to access your workspace.";
export const DEFAULT_SIGN_IN_ACTION = "Sign in";

export interface SignInDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** The dialog's accessible title (not shown). */
  title?: string;
}

/** A modal dialog showing the sign-in card on a transparent background. */
export function SignInDialog({ open, onOpenChange, title = DEFAULT_SIGN_IN_TITLE }: SignInDialogProps) {
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent
        aria-describedby={undefined}
        className="justify-items-center border-0 bg-transparent p-3 pb-[calc(0.75rem+env(safe-area-inset-bottom))] shadow-none sm:max-w-sm sm:p-0"
      >
        <DialogTitle className="sr-only">{title}</DialogTitle>
        <Suspense fallback={null}>
          <SignInCard />
        </Suspense>
      </DialogContent>
    </Dialog>
  );
}

export interface SignInPromptCardProps {
  title?: string;
  description?: string;
  actionLabel?: string;
  className?: string;
  compact?: boolean;
}

/** A small card with a heading, a line of text and a button that opens its own sign-in dialog. */
export function SignInPromptCard({
  title = DEFAULT_SIGN_IN_TITLE,
  description = DEFAULT_SIGN_IN_DESCRIPTION,
  actionLabel = DEFAULT_SIGN_IN_ACTION,
  className,
  compact = false,
}: SignInPromptCardProps) {
  const [open, setOpen] = useState(false);
  return (
    <div data-slot="sign-in-prompt-card" className={mergeClassNames("rounded-xl border bg-card text-card-foreground", compact ? "p-3" : "p-5", className)}>
      <h3 className={mergeClassNames("font-semibold", compact ? "text-sm" : "text-base")}>{title}</h3>
      <p className={mergeClassNames("mt-1 text-muted-foreground", compact ? "text-xs" : "text-sm")}>{description}</p>
      {!open && (
        <Button type="button" size={compact ? "sm" : "default"} className={mergeClassNames("w-full", compact ? "mt-2" : "mt-4")} onClick={() => setOpen(true)}>
          {actionLabel}
        </Button>
      )}
      <SignInDialog open={open} onOpenChange={setOpen} title={title} />
    </div>
  );
}

export interface SignInRequiredStateProps {
  icon?: ReactNode;
  title?: string;
  description?: string;
  actionLabel?: string;
  className?: string;
}

/** The sign-in prompt as a large centred empty state (at least 360 px high). */
export function SignInRequiredState({
  icon = <LogInIcon />,
  title = DEFAULT_SIGN_IN_TITLE,
  description = DEFAULT_SIGN_IN_DESCRIPTION,
  actionLabel = DEFAULT_SIGN_IN_ACTION,
  className,
}: SignInRequiredStateProps) {
  const [open, setOpen] = useState(false);
  return (
    <div
      data-slot="sign-in-required-state"
      className={mergeClassNames("flex min-h-[360px] flex-col items-center justify-center gap-3 p-6 text-center", className)}
    >
      <div className="flex size-12 items-center justify-center rounded-full bg-muted text-muted-foreground [&_svg]:size-6">{icon}</div>
      <h3 className="text-base font-semibold">{title}</h3>
      <p className="max-w-sm text-sm text-muted-foreground">{description}</p>
      {!open && (
        <Button type="button" className="mt-2" onClick={() => setOpen(true)}>
          {actionLabel}
        </Button>
      )}
      <SignInDialog open={open} onOpenChange={setOpen} title={title} />
    </div>
  );
}
