import { Navigate } from "@/components/ui";

/** A retired page: replaces itself with "/". */
export default function RetiredMockInterviewDemoPage() {
  return <Navigate to="/" replace />;
}
