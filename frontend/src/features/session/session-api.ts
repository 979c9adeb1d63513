/** The service calls the live session's controller makes, by lifecycle step. */
import { finishCopilotRecord, startCopilotRecord, touchCopilotRecord } from "@/services/api-endpoint-hooks";

export const sessionServiceCalls = {
  start: startCopilotRecord,
  finish: finishCopilotRecord,
  updateTime: touchCopilotRecord,
};
