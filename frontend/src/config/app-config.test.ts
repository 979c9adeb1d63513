import { describe, expect, it } from "vitest";
import { getAppConfig, normalizeBaseUrl, webSocketBaseUrl } from "./app-config";

describe("base addresses", () => {
  it.each([
    [undefined, "http://127.0.0.1:8002"],
    ["  ", "http://127.0.0.1:8002"],
    ["https://api.example.com/", "https://api.example.com"],
    ["http://127.0.0.1:9000//", "http://127.0.0.1:9000"],
    // Without a scheme an address is taken as https, never as plain text.
    ["api.example.com", "https://api.example.com"],
    ["//api.example.com", "https://api.example.com"],
    ["localhost:8002", "https://localhost:8002"],
  ])("%j → %s", (value, expected) => {
    expect(normalizeBaseUrl(value)).toBe(expected);
  });

  it.each([
    ["https://api.example.com", "wss://api.example.com"],
    ["api.example.com", "wss://api.example.com"],
    ["http://127.0.0.1:8002", "ws://127.0.0.1:8002"],
    ["wss://api.example.com/", "wss://api.example.com"],
  ])("WebSocket form of %s is %s", (base, expected) => {
    expect(webSocketBaseUrl(base)).toBe(expected);
  });

  it("a base of another scheme has no WebSocket form", () => {
    expect(() => webSocketBaseUrl("ftp://files.example.com")).toThrow();
  });

  it("the built-in addresses point at the local stand-in", () => {
    expect(getAppConfig()).toEqual({
      API_BASE_URL: "http://127.0.0.1:8002",
      STATIC_BASE_URL: "http://127.0.0.1:8002",
      APP_BASE_URL: "http://127.0.0.1:8002",
      WWW_BASE_URL: "http://127.0.0.1:8002",
    });
  });
});
