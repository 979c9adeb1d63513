import { Navigate } from "@/components/ui";

/** Replaces itself with "/mock-interview". */
export default function MockInterviewRecordIndexPage() {
  return <Navigate to="/mock-interview" replace />;
}
