import { isAxiosError } from "axios";
import { uiKey, type UiTextKey } from "@/i18n";

/**
 * The one toast of a failed single-step prediction: the status first (401,
 * 403, 404, 429, 500 and above), then time-outs and network failures by the
 * message, else the error's own message, else the general failure text.
 */
export function predictionErrorText(error: unknown, t: (key: UiTextKey) => string): string {
  const status = isAxiosError(error) ? error.response?.status : undefined;
  if (status === 401) return t(uiKey("resume.prediction.errors.unauthorized"));
  if (status === 403) return t(uiKey("resume.prediction.errors.forbidden"));
  if (status === 404) return t(uiKey("resume.prediction.errors.notFound"));
  if (status === 429) return t(uiKey("resume.prediction.errors.tooManyRequests"));
  if (status !== undefined && status >= 500) return t(uiKey("resume.prediction.errors.server"));
  const message = error instanceof Error ? error.message : "";
  const code = isAxiosError(error) ? error.code : undefined;
  if (message.includes("timeout") || code === "ECONNABORTED") return t(uiKey("resume.prediction.errors.timeout"));
  if (message.includes("Network Error")) return t(uiKey("resume.prediction.errors.network"));
  return message || t(uiKey("resume.prediction.errors.default"));
}
