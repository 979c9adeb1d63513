import { PlaceholderPage } from "@/components/layout/placeholder-page";

/** One resume. NOT BUILT YET. */
export default function ResumePage() {
  return <PlaceholderPage route="/resume/:slug" />;
}
