import { PlaceholderPage } from "@/components/layout/placeholder-page";

/** The sync viewer. NOT BUILT YET. */
export default function SyncViewerPage() {
  return <PlaceholderPage route="/sync/:recordId" />;
}
