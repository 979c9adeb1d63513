import { Toaster } from "sonner";
import { useAppTheme } from "@/components/theme/app-theme-provider";

/**
 * The class of a toast that appears at once in its place rather than sliding
 * in (it leaves as every toast does). For a notice raised as the page starts:
 * a slide of its own would keep the window drawing frames for the better part
 * of half a second after the page itself is complete.
 */
export const INSTANT_ENTRANCE_TOAST_CLASS = "toast-instant-entrance";

/** The one notification area of the application, below the custom title bar. */
export function AppToaster() {
  const { theme } = useAppTheme();
  return (
    <Toaster
      theme={theme}
      richColors
      position="top-center"
      offset={{ top: "calc(var(--app-titlebar-height) + 32px)" }}
      expand
      visibleToasts={5}
      toastOptions={{
        classNames: {
          toast: "border-border bg-background text-foreground shadow-lg",
          description: "text-muted-foreground",
          actionButton: "bg-primary text-primary-foreground",
          cancelButton: "bg-muted text-muted-foreground",
        },
      }}
    />
  );
}
