// @vitest-environment jsdom
import { AxiosError, AxiosHeaders, type AxiosAdapter, type InternalAxiosRequestConfig } from "axios";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeHost } from "@/native/testing/fake-host";
import {
  apiRequest,
  buildAuthHeaders,
  clientRegionHeaders,
  SESSION_CLEANUP_RETRY_WARNING,
  withClientRegionParam,
} from "./api-client";
import { apiClient } from "./http-client";
import { authSessionChangedEvent, authTokenKey, getAuthToken, resetAuthTokenStoreForTests, restoreSecureSession, saveAuthToken } from "./auth-token-store";

const TOKEN = `bw_${"Q".repeat(43)}`;

interface Sent {
  url: string | undefined;
  baseURL: string | undefined;
  method: string | undefined;
  headers: Record<string, unknown>;
  withCredentials: boolean | undefined;
  timeout: number | undefined;
}

let sent: Sent[] = [];
let answer: (config: InternalAxiosRequestConfig) => Promise<unknown>;
const originalAdapter = apiClient.defaults.adapter;

/** Replaces the network: records each request and answers with `answer`. */
const fakeAdapter: AxiosAdapter = async (config) => {
  sent.push({
    url: config.url,
    baseURL: config.baseURL,
    method: config.method,
    headers: AxiosHeaders.from(config.headers).toJSON(),
    withCredentials: config.withCredentials,
    timeout: config.timeout,
  });
  return (await answer(config)) as never;
};

function reply(config: InternalAxiosRequestConfig, status: number, data: unknown) {
  const response = { status, statusText: String(status), data, headers: {}, config, request: {} };
  if (status >= 400) {
    return Promise.reject(new AxiosError(`Request failed with status code ${status}`, AxiosError.ERR_BAD_REQUEST, config, {}, response));
  }
  return Promise.resolve(response);
}

beforeEach(() => {
  sent = [];
  answer = (config) => reply(config, 200, { ok: true });
  apiClient.defaults.adapter = fakeAdapter;
});

afterEach(() => {
  apiClient.defaults.adapter = originalAdapter;
  resetAuthTokenStoreForTests();
});

describe("apiClient", () => {
  it("sends the region header and no session header while signed out; cookies included, no time-out", async () => {
    const response = await apiRequest({ method: "GET", url: "/user/info" });
    expect(response.data).toEqual({ ok: true });
    expect(sent).toHaveLength(1);
    expect(sent[0]).toMatchObject({ url: "/user/info", baseURL: "http://127.0.0.1:8002", method: "get", withCredentials: true, timeout: 0 });
    expect(sent[0]!.headers["X-Client-Region"]).toBe("US");
    expect(Object.keys(sent[0]!.headers).map((name) => name.toLowerCase())).not.toContain("jwt-token");
  });

  it("reads the token per request: a sign-in and a sign-out take effect on the next request", async () => {
    await saveAuthToken(TOKEN);
    await apiRequest({ method: "GET", url: "/user/info" });
    localStorage.clear();
    await apiRequest({ method: "GET", url: "/user/info" });
    expect(sent.map((request) => request.headers["jwt-token"])).toEqual([TOKEN, undefined]);
    expect(sent.every((request) => request.headers["X-Client-Region"] === "US")).toBe(true);
  });

  it("sends the desktop's mirrored token from the native store", async () => {
    const host = installFakeHost("windows");
    host.handle("read_auth_token", () => TOKEN);
    await restoreSecureSession();
    await apiRequest({ method: "POST", url: "/copilot/start", data: { record_id: 3 } });
    expect(sent[0]!.headers["jwt-token"]).toBe(TOKEN);
  });

  it.each([401, 403])("a %i clears the session before the caller sees the same error", async (status) => {
    await saveAuthToken(TOKEN);
    answer = (config) => reply(config, status, { code: 1107, message: "Your login has expired or you are not logged in" });
    const seenAtRejection: (string | null)[] = [];
    const events = vi.fn();
    window.addEventListener(authSessionChangedEvent, events);
    const error = await apiRequest({ method: "GET", url: "/resume/list" }).catch((failure: unknown) => {
      seenAtRejection.push(getAuthToken());
      return failure;
    });
    window.removeEventListener(authSessionChangedEvent, events);
    expect(error).toBeInstanceOf(AxiosError);
    expect((error as AxiosError).response?.status).toBe(status);
    expect(seenAtRejection).toEqual([null]);
    expect(localStorage.getItem(authTokenKey)).toBeNull();
    expect(events).toHaveBeenCalledTimes(1);
  });

  it("other failures pass unchanged, without retry and without touching the session", async () => {
    await saveAuthToken(TOKEN);
    answer = (config) => reply(config, 500, { code: 1005, message: "Internal server error" });
    await expect(apiRequest({ method: "GET", url: "/resume/list" })).rejects.toMatchObject({ response: { status: 500 } });
    answer = (config) => Promise.reject(new AxiosError("Network Error", AxiosError.ERR_NETWORK, config));
    await expect(apiRequest({ method: "GET", url: "/resume/list" })).rejects.toMatchObject({ code: "ERR_NETWORK" });
    expect(sent).toHaveLength(2);
    expect(getAuthToken()).toBe(TOKEN);
  });

  it("a 401 whose native clean-up fails warns once and still rejects with the service's error", async () => {
    const host = installFakeHost("linux");
    host.handle("read_auth_token", () => TOKEN);
    host.handle("clear_auth_token", () => {
      throw "Could not clear your secure session";
    });
    await restoreSecureSession();
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    answer = (config) => reply(config, 401, { code: 1107, message: "Not logged in" });
    await expect(apiRequest({ method: "GET", url: "/user/info" })).rejects.toMatchObject({ response: { status: 401 } });
    await vi.waitFor(() => expect(warn).toHaveBeenCalledWith(SESSION_CLEANUP_RETRY_WARNING));
    expect(getAuthToken()).toBeNull();
    expect(JSON.stringify(warn.mock.calls)).not.toContain(TOKEN);
  });
});

describe("headers built by hand", () => {
  it("buildAuthHeaders carries the region and, when signed in, the token", async () => {
    expect(buildAuthHeaders()).toEqual({ "X-Client-Region": "US" });
    await saveAuthToken(TOKEN);
    expect(buildAuthHeaders()).toEqual({ "X-Client-Region": "US", "jwt-token": TOKEN });
    expect(clientRegionHeaders()).toEqual({ "X-Client-Region": "US" });
  });

  it("withClientRegionParam sets client_region on the same address object", () => {
    const url = new URL("wss://api.example.com/asr/stream?language_code=en");
    expect(withClientRegionParam(url)).toBe(url);
    expect(url.searchParams.get("client_region")).toBe("US");
    expect(url.searchParams.get("language_code")).toBe("en");
  });
});
