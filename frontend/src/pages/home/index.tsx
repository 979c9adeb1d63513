import { HomePage } from "@/features/home/home-page";

/** The home page. */
export default function HomeRoute() {
  return <HomePage />;
}
