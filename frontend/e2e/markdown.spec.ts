/**
 * The answer renderer in Chromium: a formula beyond the renderer's length or
 * nesting bound, streamed like an answer, is shown as code while the rest of
 * the answer (text, a small formula, a table) renders as usual.
 *
 * The page under test is the Markdown harness (e2e/markdown-harness), built
 * into a temporary folder and served by this test.
 */
import { expect, test } from "@playwright/test";
import { scaled } from "../../tests/support/timeout-scale.ts";
import { serveFolder, type ServedFolder } from "./harness-build";
import { buildMarkdownHarness } from "./markdown-harness/build";
import type { MarkdownHarness } from "./markdown-harness/main";
import { trickyMarkdownTexts } from "../src/components/markdown/testing/markdown-texts";

let served: ServedFolder | undefined;
let url: string;

test.beforeAll(async () => {
  served = await serveFolder(await buildMarkdownHarness());
  url = served.url;
});

test.afterAll(async () => {
  await served?.close();
});

const deepFormula = (levels: number) => "\\frac{1}{".repeat(levels) + "x" + "}".repeat(levels);

test("a formula nested 400 levels deep is shown as code and the rest of the answer renders", async ({ page }) => {
  test.setTimeout(scaled(120_000));
  await page.goto(url);
  await expect(page).toHaveTitle("ready");
  const hostile = deepFormula(400);
  const answer = ["## Fractions", "", "The ratio $\\frac{a}{b}$ is small.", "", "$$", hostile, "$$", "", "| Case | Cost |", "| --- | --- |", "| flat | $O(1)$ |", "", "The end."].join("\n");
  await page.evaluate(([text]) => (window as unknown as { markdownHarness: MarkdownHarness }).markdownHarness.stream(text!, 100, 25), [answer]);
  const shown = page.locator("[data-slot=harness-answer]");
  await expect(shown).toHaveAttribute("data-streaming", "false");
  await expect(shown.getByRole("heading", { level: 2 })).toHaveText("Fractions");
  await expect(shown.locator("pre code")).toHaveCount(1);
  expect((await shown.locator("pre code").textContent())?.trim()).toBe(hostile);
  // The small formulae (in the text and in the table) are typeset.
  await expect(shown.locator(".katex")).toHaveCount(2);
  await expect(shown.locator("table td .katex")).toHaveCount(1);
  await expect(shown.locator("p").last()).toHaveText("The end.");
});

test("while an answer streams, it shows at each pause what a fresh render of the same text shows, and the finished answer likewise", async ({ page }) => {
  test.setTimeout(scaled(120_000));
  await page.goto(url);
  await expect(page).toHaveTitle("ready");
  // The first of the unit tests' tricky texts: an answer with a heading, formulae, a list, a table, code and a display formula.
  const answer = trickyMarkdownTexts[0]![1];
  // Pauses inside the list, the table, the code fence and the display formula.
  const pauses = ["- **Jo", "| lookup | $O(\\lo", "hash(key)", "\\sqrt{\\fr"].map((part) => answer.indexOf(part) + part.length);
  expect(pauses.every((at, i) => at > (pauses[i - 1] ?? 0))).toBe(true);
  const showsFreshRender = () => page.evaluate(() => (window as unknown as { markdownHarness: MarkdownHarness }).markdownHarness.showsFreshRender());
  for (const end of pauses) {
    await page.evaluate(([text, at]) => (window as unknown as { markdownHarness: MarkdownHarness }).markdownHarness.streamTo(text, at, 100, 25), [answer, end] as const);
    // The throttle shows the last piece within 80 ms.
    await expect.poll(showsFreshRender, { timeout: scaled(10_000) }).toBe(true);
  }
  const shown = page.locator("[data-slot=harness-answer]");
  await expect(shown.locator("pre code.hljs")).toHaveCount(1);
  await page.evaluate(([text]) => (window as unknown as { markdownHarness: MarkdownHarness }).markdownHarness.finish(text!), [answer]);
  await expect(shown).toHaveAttribute("data-streaming", "false");
  expect(await showsFreshRender()).toBe(true);
  await expect(shown.locator(".katex-display")).toHaveCount(1);
  await expect(shown.locator("li")).toHaveCount(2);
});

test("an answer nested thousands of levels deep streams without a page error, shown to the nesting bound and the rest as text", async ({ page }) => {
  test.setTimeout(scaled(120_000));
  const problems: string[] = [];
  page.on("pageerror", (error) => problems.push(`pageerror: ${error.message}`));
  page.on("console", (message) => {
    if (message.type() === "error" || message.type() === "warning") problems.push(`${message.type()}: ${message.text()}`);
  });
  await page.goto(url);
  await expect(page).toHaveTitle("ready");
  const deepList = Array.from({ length: 300 }, (_, i) => `${"  ".repeat(i)}- level ${i + 1}`).join("\n");
  const answer = ["## Deep", "", `${"> ".repeat(5000)}deep quote`, "", deepList, "", "The end."].join("\n");
  await page.evaluate(([text]) => (window as unknown as { markdownHarness: MarkdownHarness }).markdownHarness.stream(text!, 2000, 25), [answer]);
  const shown = page.locator("[data-slot=harness-answer]");
  await expect(shown).toHaveAttribute("data-streaming", "false");
  await expect(shown.getByRole("heading", { level: 2 })).toHaveText("Deep");
  await expect(shown.locator("p").last()).toHaveText("The end.");
  await expect(shown).toContainText("deep quote");
  await expect(shown).toContainText("level 300");
  await expect(shown.locator(".markdown-fallback")).toHaveCount(0);
  expect(await shown.locator("blockquote").count()).toBe(16);
  expect(await shown.locator("ul").count()).toBe(16);
  expect(problems).toEqual([]);
});
