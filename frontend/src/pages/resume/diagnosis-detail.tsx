import { DiagnosisDetailPage } from "@/features/resumes/diagnosis-detail-page";

/** One stored diagnosis as a page. */
export default function DiagnosisDetailRoute() {
  return <DiagnosisDetailPage />;
}
