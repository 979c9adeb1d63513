import { PlaceholderPage } from "@/components/layout/placeholder-page";

/** The live mock interview. NOT BUILT YET. */
export default function MockInterviewSessionPage() {
  return <PlaceholderPage route="/mock-interview/:slug" />;
}
