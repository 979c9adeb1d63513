import { PlaceholderPage } from "@/components/layout/placeholder-page";

/** The live session page. NOT BUILT YET. */
export default function InterviewSessionPage() {
  return <PlaceholderPage route="/interview/:slug" />;
}
