import { MePage } from "@/features/home/me-page";

/** The user's own page. */
export default function MeRoute() {
  return <MePage />;
}
