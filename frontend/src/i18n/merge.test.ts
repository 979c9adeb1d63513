import { describe, expect, it } from "vitest";
import { mergeTexts } from "./merge";

describe("mergeTexts", () => {
  it("keeps every key of every module, also inside groups that several modules share", () => {
    const merged = mergeTexts(
      "interview",
      { title: "Interviews", detail: { interviewer: "Interviewer", toolTrace: { sources: "Sources" } } },
      { detail: { candidate: "Candidate", toolTrace: { stages: { done: "Done" } } } },
      { list: ["a", "b"] },
    );
    expect(merged).toEqual({
      title: "Interviews",
      detail: { interviewer: "Interviewer", candidate: "Candidate", toolTrace: { sources: "Sources", stages: { done: "Done" } } },
      list: ["a", "b"],
    });
  });

  it("leaves the modules it merged unchanged", () => {
    const first = { detail: { a: "A" } };
    mergeTexts("ns", first, { detail: { b: "B" } });
    expect(first).toEqual({ detail: { a: "A" } });
  });

  it.each([
    ["a text defined twice", { detail: { a: "A" } }, { detail: { a: "Another A" } }, "interview.detail.a"],
    ["a text where another module has a group", { detail: "Detail" }, { detail: { a: "A" } }, "interview.detail"],
    ["a group where another module has a text", { detail: { a: "A" } }, { detail: "Detail" }, "interview.detail"],
    ["a list where another module has a group", { lines: { a: "A" } }, { lines: ["x"] }, "interview.lines"],
  ])("refuses %s, naming the key", (_case, first, second, key) => {
    expect(() => mergeTexts("interview", first, second)).toThrow(`"${key}"`);
  });
});
