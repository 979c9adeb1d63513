import { PlaceholderPage } from "@/components/layout/placeholder-page";

/** One knowledge group. NOT BUILT YET. */
export default function KnowledgeGroupPage() {
  return <PlaceholderPage route="/knowledge/:id" />;
}
