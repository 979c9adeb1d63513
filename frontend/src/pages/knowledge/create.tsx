import { PlaceholderPage } from "@/components/layout/placeholder-page";

/** A new knowledge group. NOT BUILT YET. */
export default function KnowledgeCreatePage() {
  return <PlaceholderPage route="/knowledge/create" />;
}
