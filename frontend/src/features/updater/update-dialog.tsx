/**
 * The update dialog: shown when the host's updater found a newer version,
 * not dismissible, with one button that downloads and installs it (progress
 * while it runs) and then restarts the program.
 */
import { InfoIcon, RefreshCwIcon, ShieldCheckIcon } from "lucide-react";
import { useEffect, useState } from "react";
import { toast } from "sonner";
import { Button, Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle, Progress } from "@/components/ui";
import { useSnapshot } from "@/lib/snapshot-store";
import { checkForUpdate, closeUpdate, downloadAndInstallUpdate, isDesktopRuntime, restartApp } from "@/native";
import { productDownloadUrl } from "./download-url";
import { UpdateController, type UpdaterPort } from "./update-controller";
import { progressLine } from "./update-progress";

export function hostUpdaterPort(): UpdaterPort {
  return {
    isDesktop: isDesktopRuntime,
    check: (options) => checkForUpdate(options),
    downloadAndInstall: (onEvent, options) => downloadAndInstallUpdate(onEvent, options),
    close: async () => {
      await closeUpdate();
    },
    restart: restartApp,
    successToast: (text) => toast.success(text),
    downloadUrl: productDownloadUrl(),
  };
}

function UpdateDialogView({ controller }: { controller: UpdateController }) {
  const state = useSnapshot(controller.state);
  const refuse = (event: Event) => {
    if (!controller.requestClose()) event.preventDefault();
  };
  return (
    <Dialog open={state.open} onOpenChange={(open) => (open ? undefined : controller.requestClose())}>
      <DialogContent
        hideCloseButton
        className="max-w-[480px]"
        data-testid="update-dialog"
        onEscapeKeyDown={refuse}
        onPointerDownOutside={refuse}
        onInteractOutside={refuse}
      >
        <DialogHeader className="items-center text-center">
          {state.updating ? (
            <RefreshCwIcon className="size-10 animate-spin text-primary" aria-label="Updating">
              <title>Updating</title>
            </RefreshCwIcon>
          ) : (
            <ShieldCheckIcon className="size-10 text-primary" aria-label="Update available">
              <title>Update available</title>
            </ShieldCheckIcon>
          )}
          <DialogTitle>{state.updating ? "Updating app" : "New version available"}</DialogTitle>
          {state.updating ? (
            <DialogDescription>Downloading the update. Please do not close the app...</DialogDescription>
          ) : (
            <DialogDescription>A new version is available:</DialogDescription>
          )}
        </DialogHeader>
        {state.updating ? (
          <div className="grid gap-2">
            <Progress value={state.progress.percentage} aria-label="Download progress" />
            <p className="text-center text-sm text-muted-foreground" data-testid="update-progress-line">
              {progressLine(state.progress)}
            </p>
          </div>
        ) : (
          <div className="grid gap-3 text-sm">
            <p className="text-center text-base font-semibold" data-testid="update-version">
              v{state.version}
            </p>
            <div className="max-h-48 overflow-auto whitespace-pre-line rounded-md border p-3" data-testid="update-notes">
              {state.notes}
            </div>
            <p className="text-muted-foreground">To keep the app working properly, please update now.</p>
          </div>
        )}
        {state.error && (
          <p role="alert" className="text-sm text-destructive">
            {state.error}
          </p>
        )}
        <DialogFooter>
          {state.updating ? (
            <p className="flex w-full items-center justify-center gap-2 text-sm text-muted-foreground">
              <InfoIcon className="size-4" aria-hidden="true" />
              The app will restart automatically after installation.
            </p>
          ) : (
            <Button className="w-full" disabled={state.busy} onClick={() => void controller.press()}>
              {state.installed ? "Restart now" : "Update now"}
            </Button>
          )}
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

/** Creates the controller for its mount and starts the check; `port` replaces the host in tests. */
export function UpdateDialog({ port }: { port?: UpdaterPort } = {}) {
  const [controller, setController] = useState<UpdateController | null>(null);
  useEffect(() => {
    const next = new UpdateController(port ?? hostUpdaterPort());
    setController(next);
    next.start();
    return () => next.dispose();
  }, [port]);
  return controller ? <UpdateDialogView controller={controller} /> : null;
}
