import { Navigate } from "@/components/ui";

/** A retired page: replaces itself with "/". */
export default function RetiredWebSocketTestPage() {
  return <Navigate to="/" replace />;
}
