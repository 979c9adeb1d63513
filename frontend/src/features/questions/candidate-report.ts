/** Reports the candidate's own speech (auxiliary channel) to the service; fire and forget. */
import { apiRequest } from "@/services/api-client";

export function reportCandidateSpeech(recordId: number, result: string): void {
  void apiRequest({ method: "POST", url: "/copilot/candidate", data: { record_id: recordId, result } }).catch(() => {
    // Not retried and not shown: the report only informs the service.
  });
}
