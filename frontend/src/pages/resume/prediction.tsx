import { ResumePredictionPage } from "@/features/prediction/resume-prediction-page";

/** The single-step question prediction. */
export default function ResumePredictionRoute() {
  return <ResumePredictionPage />;
}
