import { Toaster } from "sonner";
import { useAppTheme } from "@/components/theme/app-theme-provider";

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
