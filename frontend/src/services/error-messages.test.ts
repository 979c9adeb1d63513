// @vitest-environment jsdom
import { AxiosError } from "axios";
import { afterEach, describe, expect, it } from "vitest";
import { createUiI18n, type UiLanguage } from "@/i18n";
import { uiResources } from "@/i18n/resources";
import {
  ClientError,
  describeError,
  displayErrorMessage,
  displayErrorMessageOr,
  errorCodeOf,
  isNetworkError,
  isTimeoutError,
  serverErrorMessage,
  setErrorTextInstance,
} from "./error-messages";

function useLanguage(language: UiLanguage) {
  setErrorTextInstance(createUiI18n({ language }));
}

/** An HTTP client error carrying the service's error reply. */
function serviceError(status: number, body: unknown, message = `Request failed with status code ${status}`) {
  return new AxiosError(message, AxiosError.ERR_BAD_REQUEST, undefined, {}, { status, statusText: "", data: body, headers: {}, config: {} as never });
}

afterEach(() => setErrorTextInstance(null));

describe("errorCodeOf and serverErrorMessage", () => {
  it.each([
    ["the reply body's code", serviceError(400, { code: 1106, message: "wrong" }), 1106],
    ["a code of the error itself", Object.assign(new Error("x"), { code: 1214 }), 1214],
    ["a four-digit code text", Object.assign(new Error("x"), { code: "1107" }), 1107],
    ["a four-character code text with a letter", Object.assign(new Error("x"), { code: "11a7" }), null],
    ["a five-digit code text", Object.assign(new Error("x"), { code: "11070" }), null],
    ["the HTTP client's own code word", new AxiosError("Network Error", "ERR_NETWORK"), null],
    ["nothing at all", "just text", null],
  ])("%s", (_name, error, code) => {
    expect(errorCodeOf(error)).toBe(code);
  });

  it("prefers the reply's message over the error's own", () => {
    expect(serverErrorMessage(serviceError(400, { code: 1106, message: "Code is wrong" }))).toBe("Code is wrong");
    expect(serverErrorMessage(serviceError(400, { code: 1106, message: "" }))).toBe("Request failed with status code 400");
    expect(serverErrorMessage({})).toBeNull();
  });
});

describe("displayErrorMessage", () => {
  it("shows a client error's text key first, with its values", () => {
    useLanguage("zh");
    const error = new ClientError("Connection timed out", "error.network.reason");
    expect(displayErrorMessage(error)).toBe("无法连接到服务器");
  });

  it("without a message falls back to the code's catalogue reason, else null", () => {
    useLanguage("en");
    expect(displayErrorMessage({ code: 1106 })).toBe("The verification code entered is incorrect");
    expect(displayErrorMessage({ code: 4321 })).toBeNull();
  });

  it.each(["Request failed with status code 502", "Network Error", "timeout of 10000ms exceeded"])("hides the HTTP client's generic text %j", (text) => {
    useLanguage("en");
    expect(displayErrorMessage(new Error(text))).toBeNull();
    expect(displayErrorMessageOr(new Error(text), "Please try again.")).toBe("Please try again.");
  });

  it.each([
    ["the HTTP client's network failure", new AxiosError("Network Error", AxiosError.ERR_NETWORK)],
    ["WebKit's failed fetch", new TypeError("Load failed")],
    ["Chromium's failed fetch", new TypeError("Failed to fetch")],
  ])("says the service cannot be reached for %s", (_name, error) => {
    useLanguage("en");
    expect(displayErrorMessageOr(error, "An unknown error occurred")).toBe("Unable to connect to the server. Please check your network connection and try again.");
    useLanguage("zh");
    expect(displayErrorMessage(error)).toBe("无法连接到服务器，请检查您的网络连接，然后重试");
  });

  it("a type error of the page's own code is not taken for an unreachable service", () => {
    useLanguage("en");
    expect(displayErrorMessage(new TypeError("x is not a function"))).toBe("x is not a function");
  });

  // The "English - 中文" rule: the part after the first " - " is the localised one.
  it.each<[UiLanguage, unknown, string | null]>([
    ["zh", serviceError(400, { code: 1106, message: "Wrong code - 验证码错误" }), "验证码错误"],
    ["en", serviceError(400, { code: 1106, message: "Wrong code - 验证码错误" }), "The verification code entered is incorrect"],
    ["en", serviceError(400, { code: 4321, message: "Wrong code - 验证码错误" }), null],
    ["en", serviceError(400, { message: "Wrong code - try a new one" }), "try a new one"],
    ["en", serviceError(400, { message: "Trailing dash - " }), "Trailing dash -"],
    ["zh", serviceError(400, { message: "A - B - C" }), "B - C"],
    ["en", serviceError(400, { code: 1214, message: "操作过于频繁" }), "You are operating too frequently. Please try again later"],
    ["en", serviceError(400, { message: "操作过于频繁" }), null],
    ["zh", serviceError(400, { message: "操作过于频繁" }), "操作过于频繁"],
    ["en", serviceError(400, { code: 4321, message: "  Plain English reason  " }), "Plain English reason"],
  ])("in %s: %o", (language, error, expected) => {
    useLanguage(language);
    expect(displayErrorMessage(error)).toBe(expected);
  });
});

describe("network and time-out tests", () => {
  it.each([
    [{ code: "ECONNABORTED" }, true, true],
    [{ code: "ERR_NETWORK" }, true, false],
    [new Error("网络错误"), true, false],
    [new Error("timeout of 20000ms exceeded"), false, true],
    [new Error("请求超时"), false, true],
    [serviceError(408, {}), false, true],
    [new Error("Something else"), false, false],
  ])("%o: network %s, time-out %s", (error, network, timeout) => {
    expect(isNetworkError(error)).toBe(network);
    expect(isTimeoutError(error)).toBe(timeout);
  });
});

describe("describeError", () => {
  it("gives the catalogue's three texts and the code, in the interface language", () => {
    useLanguage("en");
    expect(describeError(serviceError(400, { code: 1106, message: "x" }))).toEqual({
      title: "Invalid Verification Code",
      reason: "The verification code entered is incorrect",
      suggestion: "Please check the verification code and try again",
      code: 1106,
    });
    useLanguage("zh");
    expect(describeError(serviceError(400, { code: 1106, message: "x" }))).toEqual({
      title: "校验码错误",
      reason: "输入的验证码不正确",
      suggestion: "请检查验证码后重试",
      code: 1106,
    });
  });

  it.each([
    [1213, "Session In Progress", "会话进行中"],
    [1215, "Daily Limit Exceeded", "每日使用量已超限"],
    [1302, "Record Not In Progress", "记录不在进行中"],
  ])("describes code %i from the catalogue in both languages, with a suggestion", (code, english, chinese) => {
    for (const [language, title] of [["en", english], ["zh", chinese]] as const) {
      useLanguage(language);
      const described = describeError(serviceError(400, { code, message: "x" }));
      expect(described.title).toBe(title);
      expect(described.suggestion).not.toBe("");
      expect(described.suggestion).not.toContain("error.");
    }
  });

  it("an ECONNABORTED time-out is described as a network failure", () => {
    useLanguage("en");
    expect(describeError(new AxiosError("timeout of 1ms exceeded", "ECONNABORTED")).title).toBe("Network Error");
    expect(describeError(new Error("timeout of 1ms exceeded")).title).toBe("Request Timeout");
  });

  it("a code outside the catalogue, and any other error, gets the unknown texts", () => {
    useLanguage("en");
    const unknown = { title: "Unknown Error", reason: "An unknown error occurred", suggestion: "Please try again later. If the problem persists, contact support." };
    expect(describeError({ response: { data: { code: 4321, message: "x" } }, message: "x" })).toEqual(unknown);
    expect(describeError(new Error("Boom"))).toEqual(unknown);
    expect(describeError(serviceError(502, "<html>bad gateway</html>")).title).toBe("Network Error");
  });

  it("with Chinese chosen, a code held only in English is described in English", () => {
    const zhTree = structuredClone(uiResources.zh.translation) as unknown as { error: { codes: Record<string, unknown> } };
    delete zhTree.error.codes["1106"];
    setErrorTextInstance(createUiI18n({ language: "zh", resources: { en: uiResources.en, zh: { translation: zhTree } } as never }));
    expect(describeError({ code: 1106 }).title).toBe("Invalid Verification Code");
    expect(describeError({ code: 1107 }).title).toBe("未登录");
  });
});
