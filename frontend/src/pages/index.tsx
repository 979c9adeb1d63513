import { Navigate } from "@/components/ui";

/** The entry page: replaces itself with "/home". */
export default function EntryPage() {
  return <Navigate to="/home" replace />;
}
