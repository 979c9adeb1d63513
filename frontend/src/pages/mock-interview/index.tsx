import { PlaceholderPage } from "@/components/layout/placeholder-page";

/** The mock interview records. NOT BUILT YET. */
export default function MockInterviewRecordsPage() {
  return <PlaceholderPage route="/mock-interview" />;
}
