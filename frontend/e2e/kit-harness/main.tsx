/**
 * A test-only page for the browser end-to-end tests of the interface kit: a
 * dialog and an alert dialog with footers, badges, a slider, a progress bar
 * and skeletons, drawn with the front end's own style sheet. Built by
 * e2e/kit-harness/build.ts into a temporary folder; never ships in dist/.
 */
import "./kit.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
  AlertDialogTrigger,
  Badge,
  Button,
  Card,
  CardContent,
  Dialog,
  DialogClose,
  DialogContent,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  DialogTrigger,
  Progress,
  Skeleton,
  Slider,
} from "@/components/ui";

function KitSample() {
  return (
    <Card data-testid="kit-card" className="m-4">
      <CardContent className="flex flex-col gap-6 pt-6">
        <div className="flex flex-wrap gap-2">
          <Dialog>
            <DialogTrigger asChild>
              <Button>Details</Button>
            </DialogTrigger>
            <DialogContent aria-describedby={undefined}>
              <DialogHeader>
                <DialogTitle>Details</DialogTitle>
              </DialogHeader>
              <Progress value={60} />
              <DialogFooter>
                <DialogClose asChild>
                  <Button variant="outline">Cancel</Button>
                </DialogClose>
                <DialogClose asChild>
                  <Button>Save</Button>
                </DialogClose>
              </DialogFooter>
            </DialogContent>
          </Dialog>

          <AlertDialog>
            <AlertDialogTrigger asChild>
              <Button variant="destructive">Delete</Button>
            </AlertDialogTrigger>
            <AlertDialogContent aria-describedby={undefined}>
              <AlertDialogHeader>
                <AlertDialogTitle>Confirm Delete</AlertDialogTitle>
              </AlertDialogHeader>
              <AlertDialogFooter>
                <AlertDialogCancel>Cancel</AlertDialogCancel>
                <AlertDialogAction>Delete</AlertDialogAction>
              </AlertDialogFooter>
            </AlertDialogContent>
          </AlertDialog>
        </div>

        <div className="flex flex-wrap items-center gap-2">
          <Badge>Loading...</Badge>
          <Badge variant="secondary">Loading...</Badge>
          <Badge variant="outline">Loading...</Badge>
          <Badge variant="warning">Loading...</Badge>
        </div>

        <Slider defaultValue={[40]} />
        <Progress value={60} />
        <div className="grid gap-2">
          <Skeleton className="h-4 w-3/4" />
          <Skeleton className="h-4 w-1/2" />
        </div>
      </CardContent>
    </Card>
  );
}

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <KitSample />
  </StrictMode>,
);
document.title = "ready";
