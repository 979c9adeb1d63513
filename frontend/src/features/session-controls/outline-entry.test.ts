import { describe, expect, it } from "vitest";
import { outlineEntryText, type OutlineEntryLayout } from "./outline-entry";

const wide: OutlineEntryLayout = { narrow: false, panelOpen: true };
const wideCollapsed: OutlineEntryLayout = { narrow: false, panelOpen: false };
const narrowOpen: OutlineEntryLayout = { narrow: true, panelOpen: true };
const narrowClosed: OutlineEntryLayout = { narrow: true, panelOpen: false };

const latin = (n: number) => "abcdefghij".repeat(11).slice(0, n);
const chinese = (n: number) => "哈希表的原理是什么".repeat(20).slice(0, n);

describe("outlineEntryText", () => {
  it.each([
    ["an image card counts its images", { question: "<p>x</p>", questionIsHtml: true, images: ["a", "b"] }, wide, "Image message (2)"],
    ["an empty question", { question: "" }, wide, "No content"],
    ["a question of blanks only", { question: "  \n " }, wideCollapsed, "No content"],
    ["a short question stays whole", { question: "What is a hash map?" }, wide, "What is a hash map?"],
    ["exactly 45 letters stay whole", { question: latin(45) }, wide, latin(45)],
    ["46 letters are cut at 45", { question: latin(46) }, wide, `${latin(45)}...`],
    ["collapsed: cut at 28", { question: latin(29) }, wideCollapsed, `${latin(28)}...`],
    ["narrow with the panel closed keeps the collapsed limit", { question: latin(29) }, narrowClosed, `${latin(28)}...`],
    ["narrow with the panel open: 100", { question: latin(101) }, narrowOpen, `${latin(100)}...`],
    ["narrow open keeps 100 Chinese characters too", { question: chinese(101) }, narrowOpen, `${chinese(100)}...`],
    ["50 Chinese characters: 31", { question: chinese(50) }, wide, `${chinese(31)}...`],
    ["31 Chinese characters stay whole", { question: chinese(31) }, wide, chinese(31)],
    ["Chinese, collapsed: 19", { question: chinese(20) }, wideCollapsed, `${chinese(19)}...`],
    ["figures count as text without letters", { question: "1234567890".repeat(4) }, wide, `${"1234567890".repeat(4).slice(0, 31)}...`],
    ["an underscore in the first ten characters keeps the wide limit", { question: `哈希_${chinese(50)}` }, wide, `${`哈希_${chinese(50)}`.slice(0, 45)}...`],
    ["a letter after the tenth character does not count", { question: `${chinese(10)}a${chinese(40)}` }, wide, `${`${chinese(10)}a${chinese(40)}`.slice(0, 31)}...`],
    ["an HTML question shows its text", { question: "<p>What is</p><p>a heap?</p>", questionIsHtml: true }, wide, "What is a heap?"],
    ["a typed question with markup-like text is kept as typed", { question: "Center a <div>?" }, wide, "Center a <div>?"],
    ["line breaks become single spaces", { question: "  What is\n\na trie?  " }, wide, "What is a trie?"],
    ["characters outside the basic plane are never split", { question: "😀".repeat(40) }, wide, `${"😀".repeat(31)}...`],
  ])("%s", (_name, card, layout, expected) => {
    expect(outlineEntryText(card, layout)).toBe(expected);
  });
});
