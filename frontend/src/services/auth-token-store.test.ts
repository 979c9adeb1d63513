// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeHost, type FakeHost } from "@/native/testing/fake-host";
import {
  authJwtKey,
  authSessionChangedEvent,
  authTokenKey,
  clearSession,
  getAuthToken,
  hasSessionPrefixAndLength,
  isSessionTokenForm,
  resetAuthTokenStoreForTests,
  restoreSecureSession,
  saveAuthToken,
} from "./auth-token-store";

const TOKEN_A = `bw_${"A".repeat(43)}`;
const TOKEN_B = `bw_${"b-_9".repeat(10)}xyz`;

/** A native credential store behind the three token commands. */
function nativeStore(host: FakeHost, initial: string | null = null) {
  const store = { token: initial, failRead: null as string | null, failStore: null as string | null, failClear: null as string | null };
  host.handle("read_auth_token", () => {
    if (store.failRead) throw store.failRead;
    return store.token;
  });
  host.handle("store_auth_token", (args) => {
    if (store.failStore) throw store.failStore;
    store.token = String(args?.token);
    return null;
  });
  host.handle("clear_auth_token", () => {
    if (store.failClear) throw store.failClear;
    store.token = null;
    return null;
  });
  return store;
}

function countEvents() {
  const counter = { count: 0 };
  const listener = () => (counter.count += 1);
  window.addEventListener(authSessionChangedEvent, listener);
  return { counter, stop: () => window.removeEventListener(authSessionChangedEvent, listener) };
}

afterEach(() => resetAuthTokenStoreForTests());

describe("session token form", () => {
  it.each([
    [TOKEN_A, true, true],
    [TOKEN_B, true, true],
    [`bw_${"A".repeat(42)}!`, true, false],
    [`xy_${"A".repeat(43)}`, false, false],
    [`bw_${"A".repeat(42)}`, false, false],
    [`bw_${"A".repeat(44)}`, false, false],
    [undefined, false, false],
    ["undefined", false, false],
  ])("%s: prefix and length %s, whole form %s", (token, prefixAndLength, form) => {
    expect(hasSessionPrefixAndLength(token)).toBe(prefixAndLength);
    expect(isSessionTokenForm(token)).toBe(form);
  });
});

describe("in a browser", () => {
  it("reads authing_token first, falls through an empty one to tall-wick-jwt, else null", () => {
    expect(getAuthToken()).toBeNull();
    localStorage.setItem(authJwtKey, TOKEN_B);
    localStorage.setItem(authTokenKey, "");
    expect(getAuthToken()).toBe(TOKEN_B);
    localStorage.setItem(authTokenKey, TOKEN_A);
    expect(getAuthToken()).toBe(TOKEN_A);
    localStorage.setItem(authTokenKey, "");
    localStorage.setItem(authJwtKey, "");
    expect(getAuthToken()).toBeNull();
  });

  it("saves under both keys and clears both, each with one change event; restore does nothing", async () => {
    const events = countEvents();
    await saveAuthToken(TOKEN_A);
    expect([localStorage.getItem(authTokenKey), localStorage.getItem(authJwtKey)]).toEqual([TOKEN_A, TOKEN_A]);
    expect(events.counter.count).toBe(1);
    await restoreSecureSession();
    expect(getAuthToken()).toBe(TOKEN_A);
    await clearSession();
    expect([localStorage.getItem(authTokenKey), localStorage.getItem(authJwtKey)]).toEqual([null, null]);
    expect(events.counter.count).toBe(2);
    events.stop();
  });
});

describe("inside the desktop host", () => {
  let host: FakeHost;
  beforeEach(() => {
    host = installFakeHost("linux");
  });

  it("uses the native token over a browser-held one and removes both keys", async () => {
    nativeStore(host, TOKEN_A);
    localStorage.setItem(authTokenKey, TOKEN_B);
    localStorage.setItem(authJwtKey, TOKEN_B);
    const events = countEvents();
    await restoreSecureSession();
    expect(getAuthToken()).toBe(TOKEN_A);
    expect([localStorage.getItem(authTokenKey), localStorage.getItem(authJwtKey)]).toEqual([null, null]);
    expect(host.calls.map((call) => call.command)).toEqual(["read_auth_token"]);
    expect(events.counter.count).toBe(0);
    events.stop();
  });

  it("moves a session-form token held only under tall-wick-jwt into the native store", async () => {
    const store = nativeStore(host, null);
    localStorage.setItem(authJwtKey, TOKEN_B);
    await restoreSecureSession();
    expect(host.calls).toEqual([
      { command: "read_auth_token", args: undefined },
      { command: "store_auth_token", args: { token: TOKEN_B } },
    ]);
    expect(store.token).toBe(TOKEN_B);
    expect(getAuthToken()).toBe(TOKEN_B);
    expect(localStorage.getItem(authJwtKey)).toBeNull();
  });

  it("does not migrate a browser-held token of another form, but still removes the keys", async () => {
    nativeStore(host, null);
    localStorage.setItem(authTokenKey, "legacy-jwt.header.payload");
    await restoreSecureSession();
    expect(host.calls.map((call) => call.command)).toEqual(["read_auth_token"]);
    expect(getAuthToken()).toBeNull();
    expect(localStorage.getItem(authTokenKey)).toBeNull();
  });

  it("a failing read rejects, keeps the keys and stays signed out", async () => {
    const store = nativeStore(host, TOKEN_A);
    store.failRead = "Could not read your secure session. Unlock your system keychain and retry.";
    localStorage.setItem(authTokenKey, TOKEN_B);
    await expect(restoreSecureSession()).rejects.toBe(store.failRead);
    expect(getAuthToken()).toBeNull();
    expect(localStorage.getItem(authTokenKey)).toBe(TOKEN_B);
  });

  it("a failing migration rejects before the keys are removed", async () => {
    const store = nativeStore(host, null);
    store.failStore = "Secure storage is busy";
    localStorage.setItem(authTokenKey, TOKEN_B);
    await expect(restoreSecureSession()).rejects.toBe("Secure storage is busy");
    expect(getAuthToken()).toBeNull();
    expect(localStorage.getItem(authTokenKey)).toBe(TOKEN_B);
  });

  it("saves through store_auth_token, then mirrors the token, drops the browser keys and fires the event", async () => {
    const store = nativeStore(host);
    localStorage.setItem(authTokenKey, TOKEN_B);
    const events = countEvents();
    await saveAuthToken(TOKEN_A);
    expect(host.calls).toEqual([{ command: "store_auth_token", args: { token: TOKEN_A } }]);
    expect(store.token).toBe(TOKEN_A);
    expect(getAuthToken()).toBe(TOKEN_A);
    expect(localStorage.getItem(authTokenKey)).toBeNull();
    expect(events.counter.count).toBe(1);
    events.stop();
  });

  it("a refused save changes nothing: no mirror, keys kept, no event", async () => {
    const store = nativeStore(host);
    store.failStore = "Could not save your secure session";
    localStorage.setItem(authTokenKey, TOKEN_B);
    const events = countEvents();
    await expect(saveAuthToken(TOKEN_A)).rejects.toBe("Could not save your secure session");
    expect(getAuthToken()).toBeNull();
    expect(localStorage.getItem(authTokenKey)).toBe(TOKEN_B);
    expect(events.counter.count).toBe(0);
    events.stop();
  });

  it("clearSession forgets the token before the native delete, and a failing delete still leaves the page signed out", async () => {
    const store = nativeStore(host, TOKEN_A);
    await restoreSecureSession();
    store.failClear = "Could not clear your secure session";
    const seen: (string | null)[] = [];
    const listener = () => seen.push(getAuthToken());
    window.addEventListener(authSessionChangedEvent, listener);
    const cleared = clearSession();
    // Synchronously forgotten: a request started now carries no token.
    expect(getAuthToken()).toBeNull();
    await expect(cleared).rejects.toBe("Could not clear your secure session");
    expect(seen).toEqual([null]);
    expect(getAuthToken()).toBeNull();
    expect(host.calls.at(-1)).toEqual({ command: "clear_auth_token", args: undefined });
    window.removeEventListener(authSessionChangedEvent, listener);
  });

  it("never writes the token to the console", async () => {
    nativeStore(host, null);
    const spies = (["log", "info", "warn", "error", "debug"] as const).map((level) => vi.spyOn(console, level).mockImplementation(() => {}));
    localStorage.setItem(authJwtKey, TOKEN_B);
    await restoreSecureSession();
    await saveAuthToken(TOKEN_A);
    await clearSession();
    for (const spy of spies) expect(JSON.stringify(spy.mock.calls)).not.toContain("bw_");
  });
});
