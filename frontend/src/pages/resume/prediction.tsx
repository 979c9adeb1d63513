import { PlaceholderPage } from "@/components/layout/placeholder-page";

/** The question prediction. NOT BUILT YET. */
export default function ResumePredictionPage() {
  return <PlaceholderPage route="/resume/prediction" />;
}
