import { useTranslation } from "react-i18next";
import { CollectionCreatePage } from "@/features/collections/collection-create-page";
import { KnowledgeGroupForm } from "./knowledge-group-form";

/** The creation form of a knowledge group on narrow screens. */
export function KnowledgeCreatePage() {
  const { t } = useTranslation();
  return <CollectionCreatePage basePath="/knowledge" title={t("knowledge.createGroup")} form={(onCreated) => <KnowledgeGroupForm onCreated={onCreated} />} />;
}
