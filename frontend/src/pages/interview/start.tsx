import { PlaceholderPage } from "@/components/layout/placeholder-page";

/** The start page of a live session. NOT BUILT YET. */
export default function InterviewStartPage() {
  return <PlaceholderPage route="/interview/start" />;
}
