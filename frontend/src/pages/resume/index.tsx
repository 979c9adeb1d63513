import { ResumeListPage } from "@/features/resumes/resume-list-page";

/** The resumes. */
export default function ResumesRoute() {
  return <ResumeListPage />;
}
