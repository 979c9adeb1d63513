#!/usr/bin/env node
// Makes the program's icon in the sizes the window list and the tray ask for:
// public/icons/brindlow-<size>.png from public/icons/brindlow-icon.svg (the
// wordmark's square mark), drawn by Debian's Chromium on a transparent
// background. The host sets them as its window icons (the tray shows the
// same); the page uses them as its favicon. The files are committed, so a
// build needs neither; run this again only after changing the SVG.
import { readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "@playwright/test";

export const iconSizes = [16, 24, 32, 48, 64, 128, 256];
const icons = join(dirname(fileURLToPath(import.meta.url)), "..", "public", "icons");
const svg = readFileSync(join(icons, "brindlow-icon.svg"), "utf8");

const browser = await chromium.launch({ executablePath: "/usr/bin/chromium" });
try {
  for (const size of iconSizes) {
    const page = await browser.newPage({ viewport: { width: size, height: size } });
    const sized = svg.replace(/width="\d+" height="\d+"/, `width="${size}" height="${size}"`);
    await page.setContent(`<html><body style="margin:0;background:transparent">${sized}</body></html>`);
    const png = await page.screenshot({ omitBackground: true, clip: { x: 0, y: 0, width: size, height: size } });
    writeFileSync(join(icons, `brindlow-${size}.png`), png);
    await page.close();
  }
} finally {
  await browser.close();
}
