import { LiveMockInterview } from "@/features/mock-interview/live-interview";

/** The live mock interview of the position in the address. */
export default function MockInterviewSessionPage() {
  return <LiveMockInterview />;
}
