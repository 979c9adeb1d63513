import { KnowledgeGroupPage } from "@/features/knowledge/knowledge-group-page";

/** One knowledge group. */
export default function KnowledgeGroupRoute() {
  return <KnowledgeGroupPage />;
}
