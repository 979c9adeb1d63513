#!/usr/bin/env node
// Makes the mock interviewer's pictures: src/assets/mianshiguan.png (the
// avatar beside the interviewer's messages, 256×256) and
// src/assets/mock_inierview.mp4 (the looping, muted interviewer video of the
// live page: the same face speaking and blinking, 4 s at 12 frames a second,
// H.264). The frames are drawn here and written as PNG with zlib; the video
// is encoded with gst-launch-1.0 (Debian's gstreamer1.0-tools with the
// openh264 encoder). The files are committed, so a build needs neither; run
// this again only to change them.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { deflateSync } from "node:zlib";

const assets = join(dirname(fileURLToPath(import.meta.url)), "..", "src", "assets");

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, "ascii");
  data.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}
/** An RGB image as PNG. */
function png(width, height, rgb) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8; // bit depth
  header[9] = 2; // colour type: RGB
  const raw = Buffer.alloc((width * 3 + 1) * height);
  for (let y = 0; y < height; y++) rgb.copy(raw, y * (width * 3 + 1) + 1, y * width * 3, (y + 1) * width * 3);
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk("IHDR", header), chunk("IDAT", deflateSync(raw, { level: 9 })), chunk("IEND", Buffer.alloc(0))]);
}

/** One frame of the interviewer: `mouth` 0 (closed) to 1 (open), `blink` 0 to 1. */
function face(size, mouth, blink) {
  const rgb = Buffer.alloc(size * size * 3);
  const s = size / 256;
  const inEllipse = (x, y, cx, cy, rx, ry) => ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1;
  for (let py = 0; py < size; py++) {
    for (let px = 0; px < size; px++) {
      const x = px / s;
      const y = py / s;
      // Background: a soft blue gradient.
      let c = [214 - y * 0.15, 228 - y * 0.12, 247 - y * 0.05];
      // Suit and shirt.
      if (inEllipse(x, y, 128, 262, 108, 78)) c = [43, 58, 86];
      if (y > 196 && Math.abs(x - 128) < 28 - (y - 196) * 0.35 && y < 250) c = [245, 245, 245];
      if (y > 200 && Math.abs(x - 128) < 5 && y < 246) c = [180, 48, 58];
      // Neck and head.
      if (x > 110 && x < 146 && y > 160 && y < 206) c = [231, 190, 160];
      if (inEllipse(x, y, 128, 116, 54, 64)) c = [238, 198, 168];
      // Hair.
      if (inEllipse(x, y, 128, 82, 58, 36) && y < 92) c = [54, 40, 34];
      // Eyes (closed while blinking).
      for (const ex of [106, 150]) {
        if (inEllipse(x, y, ex, 114, 7, Math.max(0.8, 6 * (1 - blink)))) c = [40, 40, 48];
      }
      // Brows.
      for (const ex of [106, 150]) if (Math.abs(y - 100) < 2 && Math.abs(x - ex) < 11) c = [54, 40, 34];
      // Mouth.
      if (inEllipse(x, y, 128, 150, 16, 2 + 8 * mouth)) c = mouth > 0.15 ? [120, 40, 48] : [170, 90, 90];
      const at = (py * size + px) * 3;
      rgb[at] = Math.round(c[0]);
      rgb[at + 1] = Math.round(c[1]);
      rgb[at + 2] = Math.round(c[2]);
    }
  }
  return rgb;
}

writeFileSync(join(assets, "mianshiguan.png"), png(256, 256, face(256, 0, 0)));

const work = mkdtempSync(join(tmpdir(), "mock-interviewer-"));
try {
  const frames = 48;
  for (let i = 0; i < frames; i++) {
    const t = i / frames;
    const mouth = Math.max(0, Math.sin(t * Math.PI * 8)) * (0.6 + 0.4 * Math.sin(t * Math.PI * 2));
    const blink = i === 30 || i === 31 ? 1 : 0;
    writeFileSync(join(work, `frame-${String(i).padStart(3, "0")}.png`), png(320, 320, face(320, mouth, blink)));
  }
  execFileSync(
    "gst-launch-1.0",
    [
      "-q",
      "multifilesrc",
      `location=${join(work, "frame-%03d.png")}`,
      "index=0",
      `stop-index=${frames - 1}`,
      "caps=image/png,framerate=12/1",
      "!",
      "pngdec",
      "!",
      "videoconvert",
      "!",
      "video/x-raw,format=I420",
      "!",
      "openh264enc",
      "bitrate=200000",
      "!",
      "h264parse",
      "!",
      "mp4mux",
      "!",
      "filesink",
      `location=${join(assets, "mock_inierview.mp4")}`,
    ],
    { stdio: "inherit" },
  );
} finally {
  rmSync(work, { recursive: true, force: true });
}
console.log(`wrote ${join(assets, "mianshiguan.png")} and ${join(assets, "mock_inierview.mp4")}`);
