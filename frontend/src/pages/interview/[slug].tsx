import { InterviewSessionPage } from "@/features/session/interview-session-page";

/** The live session page. */
export default function InterviewSessionRoute() {
  return <InterviewSessionPage />;
}
