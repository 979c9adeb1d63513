import { SyncViewerPage } from "@/features/sync-viewer/sync-viewer-page";

/** The sync viewer of a phone or a second browser. */
export default function SyncViewerRoute() {
  return <SyncViewerPage />;
}
