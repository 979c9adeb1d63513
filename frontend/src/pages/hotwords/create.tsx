import { PlaceholderPage } from "@/components/layout/placeholder-page";

/** A new hot-word list. NOT BUILT YET. */
export default function HotwordsCreatePage() {
  return <PlaceholderPage route="/hotwords/create" />;
}
