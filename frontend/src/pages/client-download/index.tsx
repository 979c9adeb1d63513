import { ClientDownloadPage } from "@/features/client-download/client-download-page";

/** The desktop client download. */
export default function ClientDownloadRoute() {
  return <ClientDownloadPage />;
}
