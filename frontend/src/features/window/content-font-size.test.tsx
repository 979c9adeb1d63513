import { act, renderHook } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { clampContentFontSize, contentFontSizeChangedEvent, contentFontSizeKey, readContentFontSize, saveContentFontSize, useContentFontSize } from "./content-font-size";

const memory = (value: string | null) => ({ getItem: () => value, setItem: () => {} });

describe("the answer text size", () => {
  it.each([
    [16, 16],
    [15.6, 16],
    [11, 12],
    [21, 20],
    [Number.NaN, 14],
    [Number.POSITIVE_INFINITY, 14],
    ["16", 14],
    [undefined, 14],
  ])("clamps %j to %j", (value, expected) => {
    expect(clampContentFontSize(value)).toBe(expected);
  });

  it.each([
    [null, 14],
    ["", 14],
    ["abc", 14],
    ["18", 18],
    ["30", 20],
  ])("reads the stored %j as %j", (stored, expected) => {
    expect(readContentFontSize(memory(stored))).toBe(expected);
  });

  it("follows a saved size and, without one in the event, the stored size", () => {
    localStorage.removeItem(contentFontSizeKey);
    const { result } = renderHook(() => useContentFontSize());
    expect(result.current).toBe(14);
    act(() => void saveContentFontSize(19));
    expect(result.current).toBe(19);
    expect(localStorage.getItem(contentFontSizeKey)).toBe("19");
    localStorage.setItem(contentFontSizeKey, "13");
    act(() => void window.dispatchEvent(new CustomEvent(contentFontSizeChangedEvent, { detail: {} })));
    expect(result.current).toBe(13);
    localStorage.removeItem(contentFontSizeKey);
  });
});
