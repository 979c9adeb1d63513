import { Navigate } from "@/components/ui";

/** Any other path: replaces itself with "/home". */
export default function NotFoundPage() {
  return <Navigate to="/home" replace />;
}
