// @vitest-environment jsdom
// The fast-response switch against the stand-in service over real HTTP: the
// capability check before enabling, the confirmed setting in the record, and
// the failures that leave the record as the service has it.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { apiClient } from "@/services/http-client";
import { resetAuthTokenStoreForTests, saveAuthToken } from "@/services/auth-token-store";
import { startStandinProcess, type StandinProcess } from "@/features/answers/testing/standin-process";
import { FastResponseToggle, FastResponseUnavailableError, updateFastResponseSetting, type FastResponseContext } from "./fast-response";

let standin: StandinProcess;
let token: string;
const original = { baseURL: apiClient.defaults.baseURL, adapter: apiClient.defaults.adapter };

beforeAll(async () => {
  standin = await startStandinProcess();
  // Node's own fetch: the test process is not a page, so no cross-origin rules apply.
  apiClient.defaults.baseURL = standin.url;
  apiClient.defaults.adapter = "fetch";
}, 40_000);
afterAll(async () => {
  apiClient.defaults.baseURL = original.baseURL;
  apiClient.defaults.adapter = original.adapter;
  await standin?.stop();
});
beforeEach(async () => {
  await standin.control("POST", "/reset");
  token = await standin.signIn();
  await saveAuthToken(token);
});
afterEach(() => resetAuthTokenStoreForTests());

async function createRecord(): Promise<number> {
  const reply = await fetch(`${standin.url}/copilot/create`, {
    method: "POST",
    headers: { "Content-Type": "application/json", "jwt-token": token },
    body: JSON.stringify({ company: "Acme", position: "Engineer", language_name: "英文", interview_type: 1 }),
  });
  return ((await reply.json()) as { record_id: number }).record_id;
}

const storedFast = async (id: number) =>
  ((await standin.control("GET", "/copilot/records")) as { records: { id: number; fast_response: boolean }[] }).records.find((r) => r.id === id)!.fast_response;
const requestsTo = async (path: string, method: string) =>
  ((await standin.control("GET", `/requests?path=${encodeURIComponent(path)}&method=${method}`)) as { requests: { body: unknown }[] }).requests;

describe("updateFastResponseSetting", () => {
  it("checks the capabilities before enabling, and not before disabling", async () => {
    const id = await createRecord();
    await expect(updateFastResponseSetting(id, true)).resolves.toMatchObject({ record_id: id, fast_response: true });
    expect(await storedFast(id)).toBe(true);
    expect(await requestsTo("/copilot/fast_response_capabilities", "GET")).toHaveLength(1);
    await expect(updateFastResponseSetting(id, false)).resolves.toMatchObject({ fast_response: false });
    expect(await storedFast(id)).toBe(false);
    expect(await requestsTo("/copilot/fast_response_capabilities", "GET")).toHaveLength(1);
    expect((await requestsTo("/copilot/fast_response_settings", "POST")).map((r) => r.body)).toEqual([
      { record_id: id, fast_response: true },
      { record_id: id, fast_response: false },
    ]);
  });

  it.each([
    [{ protocol_version: 2 }],
    [{ available: false }],
  ])("refuses to enable when the capabilities answer %o, and sends no setting", async (capability) => {
    const id = await createRecord();
    await standin.control("PUT", "/copilot/fast_response_capabilities", capability);
    await expect(updateFastResponseSetting(id, true)).rejects.toBeInstanceOf(FastResponseUnavailableError);
    expect(await requestsTo("/copilot/fast_response_settings", "POST")).toHaveLength(0);
    expect(await storedFast(id)).toBe(false);
  });
});

describe("FastResponseToggle", () => {
  function toggle() {
    const merged: unknown[] = [];
    const failures: unknown[] = [];
    const refetch = vi.fn();
    const instance = new FastResponseToggle({ mergeReply: (reply) => merged.push(reply), onFailure: (error) => failures.push(error), refetch });
    return { instance, merged, failures, refetch };
  }
  const context = (recordId: number, extra: Partial<FastResponseContext> = {}): FastResponseContext => ({
    recordId,
    enabled: false,
    isWrittenTest: false,
    finishing: false,
    finished: false,
    ...extra,
  });

  it("switches to the opposite of the cached setting, merges the reply and ignores a second call while the first runs", async () => {
    const id = await createRecord();
    const t = toggle();
    const first = t.instance.toggle(context(id));
    expect(t.instance.isPending()).toBe(true);
    await expect(t.instance.toggle(context(id))).resolves.toBe(false);
    await expect(first).resolves.toBe(true);
    expect(t.instance.isPending()).toBe(false);
    expect(t.merged).toEqual([{ record_id: id, fast_response: true }]);
    expect(await requestsTo("/copilot/fast_response_settings", "POST")).toHaveLength(1);
  });

  it.each([
    ["a written test", { isWrittenTest: true }],
    ["a finishing session", { finishing: true }],
    ["a finished record", { finished: true }],
  ])("does nothing for %s", async (_name, extra) => {
    const id = await createRecord();
    const t = toggle();
    await expect(t.instance.toggle(context(id, extra))).resolves.toBe(false);
    expect(await requestsTo("/copilot/fast_response_capabilities", "GET")).toHaveLength(0);
    expect(await requestsTo("/copilot/fast_response_settings", "POST")).toHaveLength(0);
  });

  it("reports an unavailable service and a refused setting, and fetches the record again after each", async () => {
    const id = await createRecord();
    const t = toggle();
    await standin.control("PUT", "/copilot/fast_response_capabilities", { protocol_version: 2 });
    await expect(t.instance.toggle(context(id))).resolves.toBe(false);
    expect(t.failures[0]).toBeInstanceOf(FastResponseUnavailableError);
    // The service still holds "off": disabling from a stale "on" is refused for a finished record.
    await standin.control("POST", "/copilot/status", { record_id: id, status: 2 });
    await expect(t.instance.toggle(context(id, { enabled: true }))).resolves.toBe(false);
    expect(t.failures).toHaveLength(2);
    expect(t.failures[1]).not.toBeInstanceOf(FastResponseUnavailableError);
    expect(t.refetch).toHaveBeenCalledTimes(2);
    expect(t.merged).toEqual([]);
  });
});
