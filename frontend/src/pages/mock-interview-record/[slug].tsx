import { PlaceholderPage } from "@/components/layout/placeholder-page";

/** The mock interview report. NOT BUILT YET. */
export default function MockInterviewReportPage() {
  return <PlaceholderPage route="/mock-interview-record/:slug" />;
}
