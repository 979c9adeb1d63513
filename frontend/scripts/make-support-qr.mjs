#!/usr/bin/env node
// Makes the support dialog's code, public/customer-service-qr.jpg: a 330 × 316
// JPEG on white with the QR code of the support chat address (the first
// argument; by default the support e-mail address as a mailto: link). The QR
// code comes from qrcode.react rendered to SVG, the JPEG from Debian's
// Chromium through Playwright. The file is committed, so a build needs
// neither; a deployment runs this again with its own support chat address.
import { writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "@playwright/test";
import { QRCodeSVG } from "qrcode.react";
import { createElement } from "react";
import { renderToStaticMarkup } from "react-dom/server";

const address = process.argv[2] ?? "mailto:support@brindlow.app";
const out = join(dirname(fileURLToPath(import.meta.url)), "..", "public", "customer-service-qr.jpg");
const width = 330;
const height = 316;

const code = renderToStaticMarkup(createElement(QRCodeSVG, { value: address, size: 288, marginSize: 0, level: "M" }));
const html = `<!doctype html><html><body style="margin:0;width:${width}px;height:${height}px;background:#fff;display:flex;align-items:center;justify-content:center">${code}</body></html>`;

const browser = await chromium.launch({ executablePath: process.env.CHROMIUM_PATH ?? "/usr/bin/chromium", args: ["--headless=new", "--no-sandbox", "--disable-gpu"] });
try {
  const page = await browser.newPage({ viewport: { width, height }, deviceScaleFactor: 1 });
  await page.setContent(html);
  writeFileSync(out, await page.screenshot({ type: "jpeg", quality: 92, clip: { x: 0, y: 0, width, height } }));
} finally {
  await browser.close();
}
console.log(`wrote ${out} for ${address}`);
