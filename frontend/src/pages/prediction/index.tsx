import { GuideListPage } from "@/features/prediction/guide-list-page";

/** The preparation guides. */
export default function PredictionRoute() {
  return <GuideListPage />;
}
