import { useLocation } from "react-router";
import { Navigate } from "@/components/ui";
import { isFromMe } from "@/lib/from-me-navigation";

/** Replaces itself with "/mock-interview", keeping the from-me marker. */
export default function MockInterviewRecordIndexPage() {
  const location = useLocation();
  return <Navigate to={isFromMe(location.search) ? "/mock-interview?from=me" : "/mock-interview"} replace />;
}
