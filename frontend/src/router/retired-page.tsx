import { Navigate } from "@/components/ui";

/** The page of every retired route: replaces itself with "/". */
export default function RetiredPage() {
  return <Navigate to="/" replace />;
}
