/**
 * useErrorHandler: the live mock interview's failures as the error
 * catalogue's title, reason and suggestion, shown as an error toast (title,
 * reason as its description, 5 s) unless told otherwise. A failure the
 * catalogue does not know, but that carries a message of its own (a
 * connection's, the service's), shows that message as its reason.
 */
import { useCallback } from "react";
import { toast } from "sonner";
import { describeError, displayErrorMessage, type ErrorInfo } from "@/services/error-messages";

export const errorToastDurationMs = 5000;

export function getErrorInfo(error: unknown): ErrorInfo {
  const info = describeError(error);
  if (info.code !== undefined) return info;
  const own = displayErrorMessage(error);
  return own ? { ...info, reason: own } : info;
}

export function useErrorHandler() {
  const handleError = useCallback((error: unknown, options: { showToast?: boolean } = {}): ErrorInfo => {
    const info = getErrorInfo(error);
    if (options.showToast !== false) toast.error(info.title, { description: info.reason, duration: errorToastDurationMs });
    return info;
  }, []);
  return { handleError, getErrorInfo };
}
