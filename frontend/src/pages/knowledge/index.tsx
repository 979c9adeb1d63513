import { KnowledgeListPage } from "@/features/knowledge/knowledge-list-page";

/** The knowledge base. */
export default function KnowledgeRoute() {
  return <KnowledgeListPage />;
}
