import { AxiosError, AxiosHeaders, type InternalAxiosRequestConfig } from "axios";
import { QueryObserver, type QueryClient } from "@tanstack/react-query";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const toastError = vi.hoisted(() => vi.fn());
vi.mock("sonner", () => ({ toast: { error: toastError } }));

import {
  createQueryClient,
  errorToastDedupMs,
  GENERIC_REQUEST_FAILED_TEXT,
  markErrorHandled,
  mutationErrorText,
  recentErrorToasts,
  type AppMutationMeta,
} from "./query-client";

/** The error axios raises for an HTTP error status, with the given body. */
function httpError(status: number, data: unknown): AxiosError {
  const config = { headers: new AxiosHeaders(), url: "/user/info" } as InternalAxiosRequestConfig;
  return new AxiosError(`Request failed with status code ${status}`, AxiosError.ERR_BAD_RESPONSE, config, {}, {
    status,
    statusText: "",
    headers: {},
    config,
    data,
  });
}

async function failMutation(client: QueryClient, error: unknown, meta?: AppMutationMeta): Promise<void> {
  const mutation = client.getMutationCache().build(client, {
    mutationFn: () => Promise.reject(error),
    ...(meta ? { meta } : {}),
  });
  await mutation.execute(undefined).catch(() => undefined);
}

beforeEach(() => {
  vi.useFakeTimers();
  recentErrorToasts.clear();
  toastError.mockClear();
});
afterEach(() => {
  vi.useRealTimers();
});

describe("mutation error text", () => {
  const cases: { name: string; error: unknown; text: string }[] = [
    { name: "service message in the body", error: httpError(400, { code: 1214, message: "操作过于频繁" }), text: "操作过于频繁" },
    { name: "body that is text", error: httpError(502, "Upstream unavailable"), text: "Upstream unavailable" },
    { name: "generic axios text, empty body", error: httpError(500, ""), text: GENERIC_REQUEST_FAILED_TEXT },
    { name: "generic axios text, body without message", error: httpError(404, { code: 1003 }), text: GENERIC_REQUEST_FAILED_TEXT },
    { name: "service message that is empty", error: httpError(500, { code: 1005, message: "" }), text: GENERIC_REQUEST_FAILED_TEXT },
    { name: "plain error", error: new Error("Resume name cannot be empty"), text: "Resume name cannot be empty" },
    { name: "rejection with a message string (native command)", error: "Secure storage is busy", text: "Secure storage is busy" },
    { name: "error without any text", error: new Error(""), text: GENERIC_REQUEST_FAILED_TEXT },
  ];
  for (const c of cases) {
    it(`${c.name} -> ${JSON.stringify(c.text)}`, () => {
      expect(mutationErrorText(c.error)).toBe(c.text);
    });
  }
});

describe("mutation error toasts of the shared cache", () => {
  it("shows one toast per distinct text per 2 seconds", async () => {
    const client = createQueryClient();
    await failMutation(client, httpError(500, ""));
    await failMutation(client, httpError(503, ""));
    expect(toastError.mock.calls).toEqual([[GENERIC_REQUEST_FAILED_TEXT]]);

    await failMutation(client, httpError(400, { code: 1001, message: "参数错误" }));
    expect(toastError).toHaveBeenCalledTimes(2);

    vi.advanceTimersByTime(errorToastDedupMs - 1);
    await failMutation(client, httpError(500, ""));
    expect(toastError).toHaveBeenCalledTimes(2);

    vi.advanceTimersByTime(1);
    await failMutation(client, httpError(500, ""));
    expect(toastError.mock.calls).toEqual([[GENERIC_REQUEST_FAILED_TEXT], ["参数错误"], [GENERIC_REQUEST_FAILED_TEXT]]);
  });

  it("stays silent for a mutation that handles its own errors, or an error already handled", async () => {
    const client = createQueryClient();
    await failMutation(client, new Error("shown by the page"), { handlesOwnErrors: true });
    await failMutation(client, markErrorHandled(new Error("already shown")));
    expect(toastError).not.toHaveBeenCalled();
    expect(recentErrorToasts.size).toBe(0);
  });

  it("does not retry failed queries", async () => {
    vi.useRealTimers();
    const client = createQueryClient();
    const queryFn = vi.fn(() => Promise.reject(new Error("down")));
    // An observer (what a component's query uses) takes the client's defaults.
    const observer = new QueryObserver(client, { queryKey: ["user-info"], queryFn });
    const result = await new Promise<{ failureCount: number }>((resolve) => {
      const unsubscribe = observer.subscribe((r) => {
        if (r.status === "error") {
          unsubscribe();
          resolve(r);
        }
      });
    });
    expect(result.failureCount).toBe(1);
    expect(queryFn).toHaveBeenCalledTimes(1);
    expect(client.getDefaultOptions().queries?.retry).toBe(0);
  });
});
