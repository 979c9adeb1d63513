import { PlaceholderPage } from "@/components/layout/placeholder-page";

/** One hot-word list. NOT BUILT YET. */
export default function HotwordListPage() {
  return <PlaceholderPage route="/hotwords/:id" />;
}
