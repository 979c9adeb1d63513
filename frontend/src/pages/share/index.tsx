import { SharePage } from "@/features/share/share-page";

/** The referral link, the share text and the share poster. */
export default function ShareRoute() {
  return <SharePage />;
}
