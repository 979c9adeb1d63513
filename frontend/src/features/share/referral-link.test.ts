import { describe, expect, it } from "vitest";
import { referralLink } from "./referral-link";

const config = { API_BASE_URL: "https://api.x", STATIC_BASE_URL: "https://static.x", APP_BASE_URL: "https://app.x", WWW_BASE_URL: "https://www.x" };

describe("referralLink", () => {
  it.each([
    ["the service's code", "friend_1", 7, "https://app.x/home?ref=friend_1"],
    ["the user id when the service has no code", "", 7, "https://app.x/home?ref=7"],
    ["the user id when the code is only spaces", "  ", 7, "https://app.x/home?ref=7"],
    ["the website without a user", undefined, undefined, "https://www.x"],
    ["a code that needs encoding", "a b&c", 7, "https://app.x/home?ref=a%20b%26c"],
  ])("uses %s", (_case, code, userId, link) => {
    expect(referralLink(code, userId, config)).toBe(link);
  });
});
