import { Navigate } from "@/components/ui";

/** A retired page: replaces itself with "/". */
export default function RetiredSpecPage() {
  return <Navigate to="/" replace />;
}
