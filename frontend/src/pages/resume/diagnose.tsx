import { PlaceholderPage } from "@/components/layout/placeholder-page";

/** The resume diagnosis. NOT BUILT YET. */
export default function ResumeDiagnosisPage() {
  return <PlaceholderPage route="/resume/diagnose" />;
}
