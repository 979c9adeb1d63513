/** Reading QR codes off images the page made, for the tests of the share poster and the sync link. */
import type { Page } from "@playwright/test";
import jsQR from "jsqr";

/** The pixels of a PNG file, decoded by the page's own image decoder. */
async function pixelsOf(page: Page, png: Buffer): Promise<{ width: number; height: number; data: Uint8ClampedArray }> {
  const { width, height, data } = await page.evaluate(async (base64) => {
    const image = new Image();
    image.src = `data:image/png;base64,${base64}`;
    await image.decode();
    const canvas = document.createElement("canvas");
    canvas.width = image.naturalWidth;
    canvas.height = image.naturalHeight;
    const context = canvas.getContext("2d")!;
    context.drawImage(image, 0, 0);
    // The pixels travel back as Base64 text: far smaller than a JSON array of numbers.
    const pixels = context.getImageData(0, 0, canvas.width, canvas.height).data;
    let binary = "";
    for (let at = 0; at < pixels.length; at += 0x8000) binary += String.fromCharCode(...pixels.subarray(at, at + 0x8000));
    return { width: canvas.width, height: canvas.height, data: btoa(binary) };
  }, png.toString("base64"));
  return { width, height, data: new Uint8ClampedArray(Buffer.from(data, "base64")) };
}

/** The size of a PNG image and the text of the QR code on it (undefined when none is found). */
export async function readQrCode(page: Page, png: Buffer): Promise<{ width: number; height: number; text: string | undefined }> {
  const { width, height, data } = await pixelsOf(page, png);
  return { width, height, text: jsQR(data, width, height)?.data };
}
