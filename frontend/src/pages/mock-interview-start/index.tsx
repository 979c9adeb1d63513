import { PlaceholderPage } from "@/components/layout/placeholder-page";

/** The position chooser of a mock interview. NOT BUILT YET. */
export default function MockInterviewStartPage() {
  return <PlaceholderPage route="/mock-interview-start" />;
}
