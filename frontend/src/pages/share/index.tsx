import { PlaceholderPage } from "@/components/layout/placeholder-page";

/** The referral link and share poster. NOT BUILT YET. */
export default function SharePage() {
  return <PlaceholderPage route="/share" />;
}
