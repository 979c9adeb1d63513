import { PlaceholderPage } from "@/components/layout/placeholder-page";

/** One preparation guide. NOT BUILT YET. */
export default function PredictionGuidePage() {
  return <PlaceholderPage route="/prediction/:slug" />;
}
