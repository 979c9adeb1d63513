import { useEffect, useState, type ComponentProps, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { hasMobileBackHeader, MOBILE_HEADER_ACTION_SLOT_ID } from "@/router/mobile-shell-rules";
import { useLocationPath } from "@/router/location-store";
import { isDesktopRuntime } from "@/native";
import { mergeClassNames } from "./merge-class-names";
import { useMediaQuery } from "./use-media-query";

/** The page's spacing: 16 px sides below md on the page background, 32 px from md on a transparent background. */
export function PageContainer({ className, ...props }: ComponentProps<"div">) {
  return (
    <div
      data-slot="page-container"
      className={mergeClassNames("mx-auto flex w-full flex-col gap-6 bg-background px-4 py-4 md:bg-transparent md:px-8 md:py-8", className)}
      {...props}
    />
  );
}

/** Whether the page's header action belongs in the mobile back header (browser, page with that header). */
function useMovesActionToMobileHeader(): boolean {
  const path = useLocationPath();
  return !isDesktopRuntime() && hasMobileBackHeader(path);
}

function useElementById(id: string, enabled: boolean): HTMLElement | null {
  const [element, setElement] = useState<HTMLElement | null>(null);
  useEffect(() => {
    if (!enabled) {
      setElement(null);
      return;
    }
    let current: HTMLElement | null = null;
    const find = () => {
      const next = document.getElementById(id);
      if (next === current) return;
      current = next;
      setElement(next);
    };
    find();
    // The mobile header may mount after the page.
    const observer = new MutationObserver(find);
    observer.observe(document.body, { childList: true, subtree: true });
    return () => observer.disconnect();
  }, [id, enabled]);
  return element;
}

/**
 * Moves its children into the mobile header's action slot on pages that have
 * the mobile back header in a browser; renders nothing otherwise.
 */
export function MobileHeaderAction({ children }: { children: ReactNode }) {
  const moves = useMovesActionToMobileHeader();
  const slot = useElementById(MOBILE_HEADER_ACTION_SLOT_ID, moves);
  return moves && slot ? createPortal(children, slot) : null;
}

export interface PageHeaderProps {
  title: ReactNode;
  description?: ReactNode;
  icon?: ReactNode;
  action?: ReactNode;
  className?: string;
}

/**
 * Title, description, icon and action. In a browser, on a page that has the
 * mobile back header, the header is hidden below md and its action moves into
 * the mobile header; inside the desktop host the action always stays here.
 */
export function PageHeader({ title, description, icon, action, className }: PageHeaderProps) {
  const moves = useMovesActionToMobileHeader();
  const narrow = useMediaQuery("(max-width: 767px)");
  const actionMoved = moves && narrow;
  return (
    <>
      <header
        data-slot="page-header"
        className={mergeClassNames("flex flex-col gap-4 sm:flex-row sm:items-start sm:justify-between", moves && "hidden md:flex", className)}
      >
        <div className="flex min-w-0 items-start gap-3">
          {icon && <div className="flex size-10 shrink-0 items-center justify-center rounded-lg bg-primary/10 text-primary [&_svg]:size-5">{icon}</div>}
          <div className="min-w-0 space-y-1">
            <h1 className="text-2xl font-semibold tracking-tight">{title}</h1>
            {description && <p className="text-sm text-muted-foreground">{description}</p>}
          </div>
        </div>
        {action && !actionMoved && <div data-slot="page-header-action" className="flex shrink-0 items-center gap-2">{action}</div>}
      </header>
      {action && actionMoved && <MobileHeaderAction>{action}</MobileHeaderAction>}
    </>
  );
}

export interface EmptyStateProps {
  icon?: ReactNode;
  title: ReactNode;
  description?: ReactNode;
  action?: ReactNode;
  className?: string;
}

/** Centred icon, title, description and action; at least 200 px high, 360 px from md. */
export function EmptyState({ icon, title, description, action, className }: EmptyStateProps) {
  return (
    <div
      data-slot="empty-state"
      className={mergeClassNames("flex min-h-[200px] flex-col items-center justify-center gap-3 p-6 text-center md:min-h-[360px]", className)}
    >
      {icon && <div className="flex size-12 items-center justify-center rounded-full bg-muted text-muted-foreground [&_svg]:size-6">{icon}</div>}
      <h3 className="text-base font-semibold">{title}</h3>
      {description && <p className="max-w-sm text-sm text-muted-foreground">{description}</p>}
      {action && <div className="mt-2">{action}</div>}
    </div>
  );
}
