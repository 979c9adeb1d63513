/** Reports the candidate's own speech (auxiliary channel) to the service; fire and forget. */
import { postCopilotCandidate } from "@/services/api-endpoint-hooks";

export function reportCandidateSpeech(recordId: number, result: string): void {
  void postCopilotCandidate(recordId, result).catch(() => {
    // Not retried and not shown: the report only informs the service.
  });
}
