// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from "vitest";
import { forgetDestination, pendingDestinationKey, rememberDestination, takeDestination } from "./pending-destination";

describe("the page kept across the sign-in reload", () => {
  beforeEach(() => sessionStorage.clear());

  it("is read once", () => {
    rememberDestination("/share?from=me");
    expect(sessionStorage.getItem(pendingDestinationKey)).toBe("/share?from=me");
    expect(takeDestination()).toBe("/share?from=me");
    expect(takeDestination()).toBeNull();
  });

  it("is dropped when the dialog closes without a sign-in", () => {
    rememberDestination("/share");
    forgetDestination();
    expect(takeDestination()).toBeNull();
  });

  it.each(["https://elsewhere.example/", "//elsewhere.example/x", "/\\elsewhere.example"])("never keeps %s", (path) => {
    rememberDestination(path);
    expect(takeDestination()).toBeNull();
    sessionStorage.setItem(pendingDestinationKey, path);
    expect(takeDestination()).toBeNull();
  });
});
