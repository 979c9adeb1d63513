import { describe, expect, it } from "vitest";
import { isDisplayableImageUrl } from "./displayable-image";

describe("isDisplayableImageUrl", () => {
  it.each([
    ["https://cdn.example.com/a.jpg", true],
    ["http://cdn.example.com/a.jpg", false],
    // The service's own screenshots, also where it is reached over http (a local service).
    ["http://127.0.0.1:8002/copilot/screenshots/1.jpg", true],
    ["http://127.0.0.1:8003/copilot/screenshots/1.jpg", false],
    ["javascript:alert(1)", false],
    ["data:image/png;base64,AAAA", false],
    ["blob:http://localhost:3000/1234", true],
    ["blob:https://evil.example.com/1234", false],
    ["", false],
  ])("isDisplayableImageUrl(%j) on this page is %s", (url, expected) => {
    expect(isDisplayableImageUrl(url, "http://localhost:3000", "http://127.0.0.1:8002")).toBe(expected);
  });

});
