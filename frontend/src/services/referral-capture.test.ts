// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from "vitest";
import { captureReferralCode, getReferralCode, referralCodeFromSearch, referralStorageKey } from "./referral-capture";

beforeEach(() => window.sessionStorage.clear());

describe("referralCodeFromSearch", () => {
  it.each([
    ["?ref=abc_DEF-09", "abc_DEF-09"],
    ["ref=abc", "abc"],
    ["?x=1&ref=abc&ref=zzz", "abc"],
    [`?ref=${"a".repeat(64)}`, "a".repeat(64)],
    [`?ref=${"a".repeat(65)}`, null],
    ["?ref=a.b", null],
    ["?ref=a%b", null],
    ["?ref=ab%41", null],
    ["?ref=a%2Eb", null],
    ["?ref=", null],
    ["?ref", null],
    ["?other=abc", null],
    ["", null],
  ])("%s gives %s", (search, expected) => {
    expect(referralCodeFromSearch(search)).toBe(expected);
  });
});

describe("captureReferralCode", () => {
  it("stores a valid code and the first code of the session wins", () => {
    captureReferralCode("?ref=first");
    captureReferralCode("?ref=second");
    expect(window.sessionStorage.getItem(referralStorageKey)).toBe("first");
    expect(getReferralCode()).toBe("first");
  });

  it.each([`?ref=${"x".repeat(65)}`, "?ref=a.b", "?ref=a%25b"])("does not store %s", (search) => {
    captureReferralCode(search);
    expect(window.sessionStorage.getItem(referralStorageKey)).toBeNull();
    expect(getReferralCode()).toBe("");
  });

  it("replaces a stored value that no longer has the code's form", () => {
    window.sessionStorage.setItem(referralStorageKey, "bad.value");
    expect(getReferralCode()).toBe("");
    captureReferralCode("?ref=good");
    expect(getReferralCode()).toBe("good");
  });
});
