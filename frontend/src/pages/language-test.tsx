import { Navigate } from "@/components/ui";

/** A retired page: replaces itself with "/". */
export default function RetiredLanguageTestPage() {
  return <Navigate to="/" replace />;
}
