import { useTranslation } from "react-i18next";

/** The loading text, centred, with the status role. */
export function PageLoading() {
  const { t } = useTranslation();
  return (
    <div role="status" className="flex min-h-[200px] w-full flex-1 items-center justify-center p-6 text-sm text-muted-foreground">
      {t("interview.loading")}
    </div>
  );
}
