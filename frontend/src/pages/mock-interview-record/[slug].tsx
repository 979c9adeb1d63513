import { MockRecordReport } from "@/features/mock-interview/mock-record-report";

/** The mock interview report. */
export default function MockInterviewReportPage() {
  return <MockRecordReport />;
}
