#!/usr/bin/env node
// Makes the program's icon in the sizes the window list and the tray ask for:
// public/icons/brindlow-<size>.png from public/icons/brindlow-icon.svg (the
// wordmark's square mark), drawn by Debian's Chromium on a transparent
// background. The host sets them as its window icons (the tray shows the
// same). From the same drawings it makes the page's own icons: public/logo.png
// (512 px) and public/favicon.ico (an icon file whose images are PNG files,
// as Windows Vista and every browser read them). The files are committed, so
// a build needs neither; run this again only after changing the SVG.
import { readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "@playwright/test";

export const iconSizes = [16, 24, 32, 48, 64, 128, 256];
const logoSize = 512;
const faviconSizes = [16, 32, 48, 256];
const publicDir = join(dirname(fileURLToPath(import.meta.url)), "..", "public");
const icons = join(publicDir, "icons");
const svg = readFileSync(join(icons, "brindlow-icon.svg"), "utf8");

/**
 * An ICO file of PNG images: the 6-byte header (reserved 0, type 1 = icon,
 * the image count), one 16-byte entry per image (width and height, 0 meaning
 * 256; no palette; one plane; 32 bits per pixel; the PNG's length and its
 * offset in the file), then the PNG files one after another.
 */
function icoOf(images) {
  const header = Buffer.alloc(6 + 16 * images.length);
  header.writeUInt16LE(0, 0);
  header.writeUInt16LE(1, 2);
  header.writeUInt16LE(images.length, 4);
  let offset = header.length;
  images.forEach(({ size, png }, i) => {
    const entry = 6 + 16 * i;
    header.writeUInt8(size >= 256 ? 0 : size, entry);
    header.writeUInt8(size >= 256 ? 0 : size, entry + 1);
    header.writeUInt8(0, entry + 2);
    header.writeUInt8(0, entry + 3);
    header.writeUInt16LE(1, entry + 4);
    header.writeUInt16LE(32, entry + 6);
    header.writeUInt32LE(png.length, entry + 8);
    header.writeUInt32LE(offset, entry + 12);
    offset += png.length;
  });
  return Buffer.concat([header, ...images.map((image) => image.png)]);
}

const browser = await chromium.launch({ executablePath: "/usr/bin/chromium" });
try {
  const drawn = new Map();
  for (const size of [...new Set([...iconSizes, ...faviconSizes, logoSize])]) {
    const page = await browser.newPage({ viewport: { width: size, height: size } });
    const sized = svg.replace(/width="\d+" height="\d+"/, `width="${size}" height="${size}"`);
    await page.setContent(`<html><body style="margin:0;background:transparent">${sized}</body></html>`);
    drawn.set(size, await page.screenshot({ omitBackground: true, clip: { x: 0, y: 0, width: size, height: size } }));
    await page.close();
  }
  for (const size of iconSizes) writeFileSync(join(icons, `brindlow-${size}.png`), drawn.get(size));
  writeFileSync(join(publicDir, "logo.png"), drawn.get(logoSize));
  writeFileSync(join(publicDir, "favicon.ico"), icoOf(faviconSizes.map((size) => ({ size, png: drawn.get(size) }))));
} finally {
  await browser.close();
}
