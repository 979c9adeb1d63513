import { PlaceholderPage } from "@/components/layout/placeholder-page";

/** The desktop client download. NOT BUILT YET. */
export default function ClientDownloadPage() {
  return <PlaceholderPage route="/client-download" />;
}
