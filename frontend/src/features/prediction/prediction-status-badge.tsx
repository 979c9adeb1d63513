import { useTranslation } from "react-i18next";
import { mergeClassNames } from "@/components/ui";
import { predictionStatusInfo, type StatusTone } from "./prediction-rules";

const toneClass: Record<StatusTone, string> = {
  slate: "bg-slate-100 text-slate-700 dark:bg-slate-800 dark:text-slate-200",
  blue: "bg-blue-100 text-blue-700 dark:bg-blue-950 dark:text-blue-200",
  emerald: "bg-emerald-100 text-emerald-700 dark:bg-emerald-950 dark:text-emerald-200",
  red: "bg-red-100 text-red-700 dark:bg-red-950 dark:text-red-200",
};

/** The status of a guide in the interface language. */
export function usePredictionStatus(status: unknown) {
  const { i18n } = useTranslation();
  return predictionStatusInfo(status, i18n.language ?? "en");
}

export function PredictionStatusBadge({ status }: { status: unknown }) {
  const info = usePredictionStatus(status);
  return (
    <span data-slot="prediction-status" className={mergeClassNames("inline-flex items-center rounded-md px-2 py-0.5 text-xs font-medium", toneClass[info.tone])}>
      {info.label}
    </span>
  );
}
