import { DiagnosisHistoryPage } from "@/features/resumes/diagnosis-history-page";

/** Stored diagnoses as a page. */
export default function DiagnosisHistoryRoute() {
  return <DiagnosisHistoryPage />;
}
