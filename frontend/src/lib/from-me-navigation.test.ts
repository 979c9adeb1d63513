import { describe, expect, it } from "vitest";
import { isFromMe, keepFromMe, keepFromMeLocation, withFromMePath, withFromMeSearch } from "./from-me-navigation";

describe("the from-me marker", () => {
  it.each([
    ["", false],
    ["?from=me", true],
    ["from=me&x=1", true],
    ["?from=mee", false],
    ["?from=you&from=me", false],
  ])("isFromMe(%j) is %s", (search, expected) => expect(isFromMe(search)).toBe(expected));

  it.each([
    ["", "?from=me"],
    ["?", "?from=me"],
    ["?tab=written", "?tab=written&from=me"],
    ["tab=written&from=other", "?tab=written&from=me"],
  ])("withFromMeSearch(%j) is %j", (search, expected) => expect(withFromMeSearch(search)).toBe(expected));

  it.each([
    ["/share", "/share?from=me"],
    ["/interview/5?source=written-test", "/interview/5?source=written-test&from=me"],
    ["/a?b=1?c", "/a?b=1%3Fc&from=me"],
  ])("withFromMePath(%j) is %j", (path, expected) => expect(withFromMePath(path)).toBe(expected));

  it("keeps the marker only when the current page has it", () => {
    expect(keepFromMe("?from=me", "/interview/7")).toBe("/interview/7?from=me");
    expect(keepFromMe("?tab=x", "/interview/7")).toBe("/interview/7");
    expect(keepFromMeLocation("?from=me", { pathname: "/resume", search: "?id=2" })).toEqual({ pathname: "/resume", search: "?id=2&from=me" });
    const location = { pathname: "/resume" };
    expect(keepFromMeLocation("", location)).toBe(location);
  });
});
