// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import {
  charCount,
  filterSortKnowledgeGroups,
  formatFileSize,
  importProgressPercent,
  isAcceptedImportFile,
  knowledgeGroupStats,
  mergeKnowledgeItems,
  pageCountOf,
  pageWindow,
  qaCharCount,
  remainingCapacity,
} from "./knowledge-rules";

describe("paging", () => {
  it.each([
    [0, 10, 1],
    [31, 10, 4],
    [30, 10, 3],
    [Number.NaN, 10, 1],
    [-5, 10, 1],
  ])("pageCountOf(%s, %i) = %i", (total, size, pages) => expect(pageCountOf(total, size)).toBe(pages));

  it.each([
    [7, 10, [5, 6, 7, 8, 9]],
    [10, 10, [6, 7, 8, 9, 10]],
    [1, 10, [1, 2, 3, 4, 5]],
    [2, 3, [1, 2, 3]],
    [1, 1, [1]],
  ])("page %i of %i shows %j", (current, pages, window) => expect(pageWindow(current, pages)).toEqual(window));
});

describe("character counts and capacity", () => {
  it("counts code points, trimmed, a pair's two fields together", () => {
    expect(charCount("😀a")).toBe(2);
    expect(qaCharCount(` ${"q".repeat(250)} `, "a".repeat(151))).toBe(401);
    expect(qaCharCount("q".repeat(250), "a".repeat(150))).toBe(400);
  });

  it.each([
    [78, 2],
    [80, 0],
    [95, 0],
    [0, 80],
  ])("remainingCapacity(%i) = %i", (current, left) => expect(remainingCapacity(current)).toBe(left));
});

describe("import files", () => {
  it.each([
    ["notes.TXT", "qa", false],
    ["data.CSV", "qa", true],
    ["book.xlsx", "qa", true],
    ["guide.pdf", "qa", false],
    ["guide.PDF", "document", true],
    ["old.doc", "document", true],
    ["noextension", "document", false],
  ] as const)("%s in a %s group: %s", (name, type, accepted) => expect(isAcceptedImportFile(name, type)).toBe(accepted));

  it.each([
    [0, "0 KB"],
    [500, "500 B"],
    [1536, "1.5 KB"],
    [20 * 1024 + 300, "20 KB"],
    [3.25 * 1024 * 1024, "3.3 MB"],
  ])("formatFileSize(%i) = %s", (bytes, text) => expect(formatFileSize(bytes)).toBe(text));

  it.each([
    [3, 10, 30],
    [1, 3, 33],
    [12, 10, 100],
    [5, 0, 0],
  ])("progress %i of %i = %i %%", (processed, total, percent) => expect(importProgressPercent(processed, total)).toBe(percent));
});

describe("groups and items", () => {
  const groups = [
    { id: 1, group_name: "Beta", knowledge_type: "qa", qa_count: 2, created_at: 10, updated_at: 50 },
    { id: 2, group_name: "alpha", knowledge_type: "document", chunk_count: 3, created_at: 30, last_content_updated_at: 40 },
    { id: 3, group_name: "Gamma", knowledge_type: "qa", created_at: 20 },
  ];

  it("derives the figures with fallbacks", () => {
    expect(knowledgeGroupStats(groups[0]!)).toEqual({ contentCount: 2, qaCount: 2, chunkCount: 0, lastActivityAt: 50 });
    expect(knowledgeGroupStats(groups[2]!)).toEqual({ contentCount: 0, qaCount: 0, chunkCount: 0, lastActivityAt: 20 });
  });

  it.each([
    ["", "recent", [1, 2, 3]],
    ["", "created", [2, 3, 1]],
    ["", "name", [2, 1, 3]],
    ["  A ", "name", [2, 1, 3]],
    ["gam", "recent", [3]],
  ] as const)("search %j sorted by %s", (search, sort, ids) => {
    expect(filterSortKnowledgeGroups(groups, search, sort).map((g) => g.id)).toEqual(ids);
  });

  it("merges pairs and pieces newest first with keys and search text", () => {
    const items = mergeKnowledgeItems([{ id: 4, question: " Q ", answer: "A ", updated_at: 5 }], [{ id: 4, content: " Body ", updated_at: 9 }]);
    expect(items.map((i) => [i.key, i.title, i.body, i.searchText])).toEqual([
      ["chunk-4", "", "Body", " body chunk"],
      ["qa-4", "Q", "A", "q a qa"],
    ]);
  });
});
