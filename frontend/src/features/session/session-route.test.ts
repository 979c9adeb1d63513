import { describe, expect, it } from "vitest";
import { parseSessionSlug } from "./session-route";

describe("parseSessionSlug", () => {
  it.each([
    ["1", 1],
    ["501", 501],
    ["0", null],
    ["-3", null],
    ["01", null],
    ["1.5", null],
    ["1e3", null],
    [" 4", null],
    ["abc", null],
    ["", null],
    ["99999999999999999999", null],
    [undefined, null],
  ])("%j → %j", (slug, expected) => {
    expect(parseSessionSlug(slug)).toBe(expected);
  });
});
