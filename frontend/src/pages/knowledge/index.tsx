import { PlaceholderPage } from "@/components/layout/placeholder-page";

/** The knowledge base. NOT BUILT YET. */
export default function KnowledgePage() {
  return <PlaceholderPage route="/knowledge" />;
}
