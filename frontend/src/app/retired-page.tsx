import { Navigate } from "@/components/ui";

/** `RedirectToRoot`: the page of every retired route; replaces itself with "/", which leads on to "/home". */
export default function RedirectToRoot() {
  return <Navigate to="/" replace />;
}
