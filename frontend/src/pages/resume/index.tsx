import { PlaceholderPage } from "@/components/layout/placeholder-page";

/** The resumes. NOT BUILT YET. */
export default function ResumesPage() {
  return <PlaceholderPage route="/resume" />;
}
