import { PlaceholderPage } from "@/components/layout/placeholder-page";

/** One diagnosis. NOT BUILT YET. */
export default function ResumeDiagnosisDetailPage() {
  return <PlaceholderPage route="/resume/diagnosis-detail" />;
}
