/**
 * The update dialog in its place beside the router and the toaster: inside an
 * error boundary that renders nothing when the dialog fails, with the toast
 * that says automatic updates are unavailable.
 */
import { Component, type ReactNode } from "react";
import { toast } from "sonner";
import { productDownloadUrl } from "@/features/updater/download-url";
import { updateTexts } from "@/features/updater/update-controller";
import { UpdateDialog } from "@/features/updater/update-dialog";

export const UPDATE_CHECK_TOAST_ID = "app-update-check";

class UpdaterBoundary extends Component<{ children: ReactNode }, { failed: boolean }> {
  override state = { failed: false };

  static getDerivedStateFromError() {
    return { failed: true };
  }

  override componentDidCatch(error: unknown) {
    console.error("Failed to initialize updates:", error);
    toast.error(updateTexts.unavailableToast(productDownloadUrl()), { id: UPDATE_CHECK_TOAST_ID });
  }

  override render() {
    return this.state.failed ? null : this.props.children;
  }
}

export function AppUpdater() {
  return (
    <UpdaterBoundary>
      <UpdateDialog />
    </UpdaterBoundary>
  );
}
