import { useTranslation } from "react-i18next";
import { CollectionCreatePage } from "@/features/collections/collection-create-page";
import { HotwordLibraryForm } from "./hotword-library-form";

/** The creation form of a hot-word library on narrow screens. */
export function HotwordCreatePage() {
  const { t } = useTranslation();
  return <CollectionCreatePage basePath="/hotwords" title={t("hotwords.dialog.createTitle")} form={(onCreated) => <HotwordLibraryForm onSaved={onCreated} />} />;
}
