import { describe, expect, it } from "vitest";
import { getJobTaxonomy, jobTaxonomyEn, languageCategoryIds, programmingLanguages } from "./job-taxonomy";
import { menuHeightFor, needsLanguage, positionValue, searchLanguages, searchPositions } from "./position-search";

const categories = jobTaxonomyEn;
const groups = categories.flatMap((c) => c.children ?? []);
const positions = groups.flatMap((g) => g.children ?? []);

function pathOf(positionName: string, groupName: string) {
  for (const category of categories)
    for (const group of category.children ?? [])
      for (const position of group.children ?? []) if (position.name === positionName && group.name === groupName) return { category, group, position };
  throw new Error(`no ${positionName} in ${groupName}`);
}

describe("job taxonomy", () => {
  it("has 13 categories, 26 groups and 251 positions, three levels deep", () => {
    expect(getJobTaxonomy()).toBe(jobTaxonomyEn);
    expect([categories.length, groups.length, positions.length]).toEqual([13, 26, 251]);
    expect(positions.every((p) => p.children === undefined)).toBe(true);
    expect(groups.every((g) => (g.children ?? []).length > 0)).toBe(true);
  });

  it("gives every node a unique identifier: six digits, except the applied-AI group and its positions", () => {
    const ids = [...categories, ...groups, ...positions].map((n) => n.id);
    expect(new Set(ids).size).toBe(ids.length);
    const words = ids.filter((id) => !/^\d{6}$/.test(id));
    expect(words).toEqual(["brindlow-ai-product", "brindlow-ai-fullstack", "brindlow-ai-agent", "brindlow-fde"]);
    expect(categories.map((c) => c.id)).toEqual(["100000", "101400", "102000", "110000", "120000", "130000", "140000", "150000", "160000", "170000", "180000", "190000", "200000"]);
  });

  it("keeps the names that appear in two groups, under different identifiers", () => {
    for (const name of ["Validation Engineer", "Strategy Consultant", "Engagement Manager"]) {
      const found = positions.filter((p) => p.name === name);
      expect(found).toHaveLength(2);
      expect(found[0]!.id).not.toBe(found[1]!.id);
    }
  });

  it("asks for a language only in Software Engineering and Data & AI; twelve languages", () => {
    expect(languageCategoryIds).toEqual(["100000", "101400"]);
    expect(categories.filter((c) => needsLanguage(c.id)).map((c) => c.name)).toEqual(["Software Engineering", "Data & AI"]);
    expect(programmingLanguages.map((l) => l.name)).toEqual(["JavaScript", "TypeScript", "Python", "Java", "C/C++", "C#", "Go", "PHP", "Swift", "Kotlin", "Rust", "Ruby"]);
  });
});

describe("picker values", () => {
  it.each([
    ["LLM Engineer", "AI & Machine Learning", "python", "Data & AI > AI & Machine Learning > LLM Engineer | Python"],
    ["UX Designer", "Product & Visual Design", null, "Design > Product & Visual Design > UX Designer"],
    ["Backend Engineer", "Backend Engineering", "cpp", "Software Engineering > Backend Engineering > Backend Engineer | C/C++"],
  ])("%s in %s with %s → %s", (position, group, languageId, expected) => {
    const language = programmingLanguages.find((l) => l.id === languageId) ?? null;
    expect(positionValue(pathOf(position, group), language)).toBe(expected);
  });
});

describe("searchPositions", () => {
  const summary = (text: string) => searchPositions(jobTaxonomyEn, text).map((s) => [s.heading, s.items.map((i) => i.position.name)]);

  it.each([
    ["validation", [["Hardware & Embedded > Electronics & Embedded", ["Validation Engineer"]], ["Life Sciences & Health > Medical Devices & Healthcare", ["Validation Engineer"]]]],
    ["  QA MAN ", [["Software Engineering > QA & Testing", ["QA Manager"]]]],
    ["llm", [["Data & AI > AI & Machine Learning", ["LLM Engineer"]]]],
    ["strategy consultant", [["Program & Delivery > Program & Delivery", ["Strategy Consultant"]], ["Finance & Supply Chain > Consulting & Strategy", ["Strategy Consultant"]]]],
    ["no such job", []],
    ["   ", []],
  ])("%j", (text, expected) => {
    expect(summary(text)).toEqual(expected);
  });

  it("lists each identifier once and keeps the taxonomy's order", () => {
    const found = searchPositions(jobTaxonomyEn, "engineer").flatMap((s) => s.items.map((i) => i.position.id));
    expect(new Set(found).size).toBe(found.length);
    const order = positions.map((p) => p.id).filter((id) => found.includes(id));
    expect(found).toEqual(order);
  });
});

describe("searchLanguages", () => {
  it.each([
    ["", 12],
    ["c", 4], // JavaScript, TypeScript, C/C++, C#
    ["SCRIPT", 2],
    ["cobol", 0],
  ])("%j finds %i", (text, count) => {
    expect(searchLanguages(text)).toHaveLength(count);
  });
});

describe("menuHeightFor", () => {
  it.each([
    [300, 284],
    [10, 0],
    [16, 0],
    [528, 512],
    [2000, 512],
  ])("%i px of room → %i px", (room, height) => {
    expect(menuHeightFor(room)).toBe(height);
  });
});
