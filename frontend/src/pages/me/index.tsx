import { PlaceholderPage } from "@/components/layout/placeholder-page";

/** The profile. NOT BUILT YET. */
export default function MePage() {
  return <PlaceholderPage route="/me" />;
}
