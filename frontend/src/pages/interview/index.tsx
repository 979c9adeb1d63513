import { RecordPage } from "@/features/records/record-page";

/** The user's interview records. */
export default function InterviewRecordsPage() {
  return <RecordPage kind="interview" />;
}
