import { InterviewStartPage } from "@/features/session/interview-start-page";

/** The page form of the interview start (narrow web screens). */
export default function InterviewStartRoute() {
  return <InterviewStartPage />;
}
