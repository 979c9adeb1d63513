/**
 * The answer renderer in Chromium: a formula beyond the renderer's length or
 * nesting bound, streamed like an answer, is shown as code while the rest of
 * the answer (text, a small formula, a table) renders as usual.
 *
 * The page under test is the Markdown harness (e2e/markdown-harness), built
 * into a temporary folder and served by this test.
 */
import { existsSync, readFileSync, rmSync } from "node:fs";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { extname, join, normalize, sep } from "node:path";
import { expect, test } from "@playwright/test";
import { scaled } from "../../tests/support/timeout-scale.ts";
import { buildMarkdownHarness } from "./markdown-harness/build";
import type { MarkdownHarness } from "./markdown-harness/main";

let dir: string;
let server: Server;
let url: string;

const types: Record<string, string> = { ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8", ".css": "text/css", ".woff2": "font/woff2" };

test.beforeAll(async () => {
  dir = await buildMarkdownHarness();
  server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url ?? "/", "http://localhost").pathname);
    const file = normalize(join(dir, path === "/" ? "index.html" : path));
    if (!file.startsWith(dir + sep) || !existsSync(file)) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { "Content-Type": types[extname(file)] ?? "application/octet-stream" });
    response.end(readFileSync(file));
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", () => resolve()));
  url = `http://127.0.0.1:${(server.address() as AddressInfo).port}/`;
});

test.afterAll(async () => {
  await new Promise((resolve) => server?.close(resolve));
  if (dir) rmSync(dir, { recursive: true, force: true });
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
