import { PlaceholderPage } from "@/components/layout/placeholder-page";

/** The written-test records. NOT BUILT YET. */
export default function WrittenTestRecordsPage() {
  return <PlaceholderPage route="/written-test" />;
}
