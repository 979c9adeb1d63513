import { PlaceholderPage } from "@/components/layout/placeholder-page";

/** The diagnosis history. NOT BUILT YET. */
export default function ResumeDiagnosisHistoryPage() {
  return <PlaceholderPage route="/resume/diagnosis-history" />;
}
