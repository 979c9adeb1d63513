import { ResumeDiagnosisPage } from "@/features/resumes/resume-diagnosis-page";

/** The resume diagnosis as a page (narrow browser windows). */
export default function ResumeDiagnosisRoute() {
  return <ResumeDiagnosisPage />;
}
