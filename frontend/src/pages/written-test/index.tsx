import { RecordPage } from "@/features/records/record-page";

/** The user's written-test records. */
export default function WrittenTestRecordsPage() {
  return <RecordPage kind="writtenTest" />;
}
