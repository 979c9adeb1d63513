import { Navigate } from "@/components/ui";

/** `CatchAllRedirect`: any address that matches no page (also one under "/en" or "/zh") is replaced by "/home" in the history. */
export default function CatchAllRedirect() {
  return <Navigate to="/home" replace />;
}
