import { PlaceholderPage } from "@/components/layout/placeholder-page";

/** The hot-word lists. NOT BUILT YET. */
export default function HotwordsPage() {
  return <PlaceholderPage route="/hotwords" />;
}
