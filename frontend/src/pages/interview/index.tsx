import { PlaceholderPage } from "@/components/layout/placeholder-page";

/** The interview records. NOT BUILT YET. */
export default function InterviewRecordsPage() {
  return <PlaceholderPage route="/interview" />;
}
