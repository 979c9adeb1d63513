import { PlaceholderPage } from "@/components/layout/placeholder-page";

/** The preparation guides. NOT BUILT YET. */
export default function PredictionPage() {
  return <PlaceholderPage route="/prediction" />;
}
