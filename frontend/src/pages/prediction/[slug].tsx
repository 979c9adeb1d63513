import { GuidePage } from "@/features/prediction/guide-page";

/** One preparation guide. */
export default function PredictionGuideRoute() {
  return <GuidePage />;
}
