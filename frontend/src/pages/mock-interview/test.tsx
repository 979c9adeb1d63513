import { Navigate } from "@/components/ui";

/** A retired page: replaces itself with "/". */
export default function RetiredMockInterviewTestPage() {
  return <Navigate to="/" replace />;
}
