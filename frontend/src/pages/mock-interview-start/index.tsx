import { PositionChooser } from "@/features/mock-interview/position-chooser";

/** The position chooser of a mock interview. */
export default function MockInterviewStartPage() {
  return <PositionChooser />;
}
