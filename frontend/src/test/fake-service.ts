/**
 * A scriptable stand-in for the service inside unit tests: answers both the
 * REST client (through its adapter) and `fetch` (the sign-in calls) by
 * method and path, and records every request.
 */
import { AxiosError, AxiosHeaders, type AxiosAdapter } from "axios";
import { vi } from "vitest";
import { apiClient } from "@/services/http-client";

export interface FakeReply {
  status: number;
  body?: unknown;
  /** Sent as it is instead of JSON. */
  text?: string;
}

export interface RecordedRequest {
  method: string;
  path: string;
  headers: Record<string, string>;
  body: unknown;
  /** The REST client's query parameters. */
  query?: Record<string, unknown>;
}

type Handler = (request: RecordedRequest) => FakeReply | Promise<FakeReply>;

export interface FakeService {
  requests: RecordedRequest[];
  on(method: string, path: string, handler: Handler | FakeReply): void;
  restore(): void;
}

function lowerCaseHeaders(headers: Record<string, unknown>): Record<string, string> {
  return Object.fromEntries(Object.entries(headers).map(([name, value]) => [name.toLowerCase(), String(value)]));
}

export function installFakeService(): FakeService {
  const handlers = new Map<string, Handler>();
  const requests: RecordedRequest[] = [];
  const originalAdapter = apiClient.defaults.adapter;

  const answer = async (request: RecordedRequest): Promise<FakeReply> => {
    requests.push(request);
    const handler = handlers.get(`${request.method} ${request.path}`);
    return handler ? handler(request) : { status: 404, body: { code: 1003, message: "Record Not Found" } };
  };

  const adapter: AxiosAdapter = async (config) => {
    const url = new URL(config.url ?? "", config.baseURL);
    const request: RecordedRequest = {
      method: (config.method ?? "get").toUpperCase(),
      path: url.pathname,
      headers: lowerCaseHeaders(AxiosHeaders.from(config.headers).toJSON()),
      body: typeof config.data === "string" ? JSON.parse(config.data) : config.data,
      query: config.params as Record<string, unknown> | undefined,
    };
    const reply = await answer(request);
    const response = { status: reply.status, statusText: String(reply.status), data: reply.text ?? reply.body, headers: {}, config, request: {} };
    if (reply.status >= 400) throw new AxiosError(`Request failed with status code ${reply.status}`, AxiosError.ERR_BAD_REQUEST, config, {}, response);
    return response;
  };
  apiClient.defaults.adapter = adapter;

  vi.stubGlobal(
    "fetch",
    vi.fn(async (input: string, init: RequestInit = {}) => {
      const url = new URL(input);
      const headers = lowerCaseHeaders(Object.fromEntries(new Headers(init.headers).entries()));
      const request: RecordedRequest = {
        method: (init.method ?? "GET").toUpperCase(),
        path: url.pathname,
        headers,
        body: typeof init.body === "string" ? JSON.parse(init.body) : undefined,
      };
      const reply = await answer(request);
      const text = reply.text ?? (reply.body === undefined ? "" : JSON.stringify(reply.body));
      return new Response(reply.status === 204 ? null : text, { status: reply.status });
    }),
  );

  return {
    requests,
    on(method, path, handler) {
      handlers.set(`${method.toUpperCase()} ${path}`, typeof handler === "function" ? handler : () => handler);
    },
    restore() {
      apiClient.defaults.adapter = originalAdapter;
      vi.unstubAllGlobals();
    },
  };
}
