import { MockRecordList } from "@/features/mock-interview/mock-record-list";

/** The mock interview records. */
export default function MockInterviewRecordsPage() {
  return <MockRecordList />;
}
