import { KnowledgeCreatePage } from "@/features/knowledge/knowledge-create-page";

/** The creation form of a knowledge group on narrow screens. */
export default function KnowledgeCreateRoute() {
  return <KnowledgeCreatePage />;
}
