import { MutationCache, QueryClient } from "@tanstack/react-query";
import { toast } from "sonner";

/** Shown instead of the HTTP client's generic "Request failed with status code …". */
export const GENERIC_REQUEST_FAILED_TEXT = "Request failed. Please try again later.";

/** How long the same error text is not shown again. */
export const errorToastDedupMs = 2000;

/** Texts of the mutation error toasts shown within the last `errorToastDedupMs`. */
export const recentErrorToasts = new Set<string>();

export interface AppMutationMeta extends Record<string, unknown> {
  /** The mutation shows its own errors; the shared error toast stays silent. */
  handlesOwnErrors?: boolean;
}

declare module "@tanstack/react-query" {
  interface Register {
    mutationMeta: AppMutationMeta;
  }
}

const HANDLED = Symbol.for("brindlow.errorHandled");

/** Marks an error as already shown to the user, so the shared error toast skips it. */
export function markErrorHandled<E>(error: E): E {
  if (error !== null && typeof error === "object") {
    Object.defineProperty(error, HANDLED, { value: true, configurable: true });
  }
  return error;
}

export function isErrorHandled(error: unknown): boolean {
  return error !== null && typeof error === "object" && (error as Record<symbol, unknown>)[HANDLED] === true;
}

/**
 * The text a failed mutation shows: the service's `message` from the error
 * body when there is one (or the body itself when it is text), else the
 * error's own message; the HTTP client's generic status text is replaced by
 * a sentence a user can read.
 */
export function mutationErrorText(error: unknown): string {
  let text = "";
  if (error instanceof Error) text = error.message;
  else if (typeof error === "string") text = error;
  else if (error !== null && typeof error === "object" && typeof (error as { message?: unknown }).message === "string") {
    text = (error as { message: string }).message;
  }

  const body = error !== null && typeof error === "object" ? (error as { response?: { data?: unknown } }).response?.data : undefined;
  if (body !== null && typeof body === "object" && typeof (body as { message?: unknown }).message === "string") {
    const message = (body as { message: string }).message;
    if (message !== "") text = message;
  } else if (typeof body === "string" && body !== "") {
    text = body;
  }

  if (text.includes("Request failed with status code") || text.trim() === "") text = GENERIC_REQUEST_FAILED_TEXT;
  return text;
}

/** Shows `text` as an error toast unless the same text was shown within the last 2 seconds. */
export function showDedupedErrorToast(text: string): void {
  if (recentErrorToasts.has(text)) return;
  recentErrorToasts.add(text);
  toast.error(text);
  setTimeout(() => recentErrorToasts.delete(text), errorToastDedupMs);
}

export function handleMutationError(error: unknown, meta: AppMutationMeta | undefined): void {
  if (meta?.handlesOwnErrors === true || isErrorHandled(error)) return;
  showDedupedErrorToast(mutationErrorText(error));
}

export function createQueryClient(): QueryClient {
  return new QueryClient({
    mutationCache: new MutationCache({
      onError: (error, _variables, _onMutateResult, mutation) => handleMutationError(error, mutation.meta),
    }),
    defaultOptions: {
      queries: { retry: 0 },
    },
  });
}

/** The one server-state cache of the application. */
export const queryClient = createQueryClient();
