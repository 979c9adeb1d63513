import { describe, expect, it } from "vitest";
import { TextCutCache, remainderAfterCut } from "./text-cut-cache";
import { isEchoOfRecentText, joinSentences, normalizeForEcho, normalizedChars, sameNormalizedText } from "./text-measures";

describe("the remainder after a cut", () => {
  const cases: [cut: string, revision: string, remainder: string][] = [
    ["hello world", "Hello, world again", "again"],
    ["Tell me about you", "Tell me about your project", "r project"],
    ["tell me about their", "Tell me about there are two", "e are two"],
    ["What is a", "What is a closure?", "closure?"],
    ["What is a", "What is a", ""],
    ["", "Anything at all", "Anything at all"],
    ["面试官你好", "面试官你好，请问", "请问"],
  ];
  it.each(cases)("after %j, %j gives %j", (cut, revision, remainder) => {
    expect(remainderAfterCut(cut, revision)).toBe(remainder);
  });
});

describe("TextCutCache", () => {
  it("rewrites later events of a cut sentence to a new id with the revision", () => {
    const cache = new TextCutCache();
    expect(cache.accept("s_1", "untouched", false)).toEqual({ id: "s_1", content: "untouched" });
    cache.commit("s_1", "What is a");
    expect(cache.accept("s_1", "What is a closure?", true)).toEqual({ id: "s_1:after:1", content: "closure?" });
    cache.commit("s_1", "What is a closure");
    expect(cache.accept("s_1", "What is a closure and why", false)).toEqual({ id: "s_1:after:2", content: "and why" });
  });

  it("holds 128 cuts: the 129th distinct one removes the first stored; re-committing keeps the place", () => {
    const cache = new TextCutCache();
    for (let i = 0; i < 128; i++) cache.commit(`s_${i}`, "x");
    cache.commit("s_0", "again");
    cache.commit("s_128", "x");
    expect(cache.size).toBe(128);
    expect(cache.get("s_0")).toBeUndefined();
    expect(cache.get("s_1")).toEqual({ text: "x", revision: 1 });
    expect(cache.get("s_128")).toEqual({ text: "x", revision: 1 });
  });
});

describe("text measures", () => {
  it("normalise letters and digits with their code-point index", () => {
    expect(normalizedChars("A😀b-1")).toEqual([
      { char: "a", index: 0 },
      { char: "b", index: 2 },
      { char: "1", index: 4 },
    ]);
    expect(sameNormalizedText("What is Redis", "what is redis?")).toBe(true);
    expect(sameNormalizedText("What is Redis", "What is Redis used for")).toBe(false);
    expect(normalizeForEcho("Tell me, about  you!")).toBe("tellmeaboutyou");
  });

  it("find echoes only with four or more normalised characters on both sides", () => {
    expect(isEchoOfRecentText("tell me about your last project", ["Tell me about your last project?"])).toBe(true);
    expect(isEchoOfRecentText("yes", ["yes"])).toBe(false);
    expect(isEchoOfRecentText("I worked on payments", ["ok", "Tell me about your last project?"])).toBe(false);
    expect(isEchoOfRecentText("about your last", ["Tell me about your last project?"])).toBe(true);
  });

  const joins: [string, string, string][] = [
    ["Tell me about", "your last project.", "Tell me about your last project."],
    ["Tell me about ", "your project", "Tell me about your project"],
    ["Tell me about", " your project", "Tell me about your project"],
    ["请介绍一下", "你的项目", "请介绍一下你的项目"],
    ["你好。", "请问", "你好。请问"],
    ["こんにちは", "元気", "こんにちは元気"],
    ["Redis 是什么", "and Kafka", "Redis 是什么 and Kafka"],
    ["", "first", "first"],
  ];
  it.each(joins)("join %j and %j as %j", (a, b, joined) => expect(joinSentences(a, b)).toBe(joined));
});
