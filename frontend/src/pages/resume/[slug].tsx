import { ResumeEditorPage } from "@/features/resumes/resume-editor-page";

/** The resume editor. */
export default function ResumeEditorRoute() {
  return <ResumeEditorPage />;
}
