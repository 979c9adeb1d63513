/**
 * The share poster: a 640 px wide canvas with the brand, the invitation
 * texts, the QR code of the referral link and the link itself. The texts are
 * wrapped to their columns first, and the poster grows with the wrapped lines.
 */

/** The poster's texts, in the interface language. */
export interface SharePosterTexts {
  readonly brand: string;
  readonly badge: string;
  readonly headline: string;
  readonly body: string;
  readonly benefitTitle: string;
  readonly benefitText: string;
  readonly scanTitle: string;
  readonly scanTip: string;
}

export const posterWidth = 640;
/** The canvas height before the first drawing. */
export const initialPosterHeight = 860;

/** A canvas font of the poster: weight, size and the shared family list. */
export function posterFont(sizePx: number, weight = 500): string {
  return `${weight} ${sizePx}px Arial, 'Microsoft YaHei', sans-serif`;
}

type Measuring = Pick<CanvasRenderingContext2D, "measureText">;

/**
 * Wraps `text` into lines no wider than `maxWidth` in the context's current
 * font. Words and the whitespace between them are kept as they are; a piece
 * that does not fit on the current line starts a new one and is laid out
 * character by character (whole characters, never half of a surrogate pair),
 * so a word wider than the line is broken between characters instead of
 * overflowing. Lines lose their trailing whitespace; blank lines are dropped.
 */
export function wrapCanvasText(context: Measuring, text: string, maxWidth: number): string[] {
  const lines: string[] = [];
  let line = "";
  const fits = (candidate: string) => context.measureText(candidate).width <= maxWidth;
  const closeLine = () => {
    const trimmed = line.replace(/\s+$/u, "");
    if (trimmed !== "") lines.push(trimmed);
    line = "";
  };
  for (const piece of text.split(/(\s+)/u)) {
    if (piece === "") continue;
    if (fits(line + piece)) {
      line += piece;
      continue;
    }
    closeLine();
    for (const character of Array.from(piece.replace(/^\s+/u, ""))) {
      if (line !== "" && !fits(line + character)) closeLine();
      line += character;
    }
  }
  closeLine();
  return lines;
}

/** The number of wrapped lines of each text block. */
export interface PosterLineCounts {
  readonly headline: number;
  readonly benefitTitle: number;
  readonly body: number;
  readonly benefitText: number;
  readonly scanTitle: number;
  readonly scanTip: number;
  readonly link: number;
}

/** Where each block starts, the two boxes' heights and the canvas height. */
export interface PosterLayout {
  readonly headlineTop: number;
  readonly benefitTitleTop: number;
  readonly bodyTop: number;
  readonly benefitBoxTop: number;
  readonly benefitBoxHeight: number;
  readonly scanBoxTop: number;
  readonly scanBoxHeight: number;
  readonly linkTop: number;
  readonly height: number;
}

/** The vertical layout of the poster for its wrapped lines. */
export function posterLayout(lines: PosterLineCounts): PosterLayout {
  const headlineTop = 192;
  const benefitTitleTop = headlineTop + lines.headline * 52 + 20;
  const bodyTop = benefitTitleTop + lines.benefitTitle * 32 + 18;
  const benefitBoxTop = bodyTop + lines.body * 35 + 24;
  const benefitBoxHeight = lines.benefitText * 34 + 40;
  const scanBoxTop = benefitBoxTop + benefitBoxHeight + 24;
  const scanBoxHeight = Math.max(160, lines.scanTitle * 31 + lines.scanTip * 28 + 54);
  const linkTop = scanBoxTop + scanBoxHeight + 24;
  return {
    headlineTop,
    benefitTitleTop,
    bodyTop,
    benefitBoxTop,
    benefitBoxHeight,
    scanBoxTop,
    scanBoxHeight,
    linkTop,
    height: linkTop + lines.link * 24 + 60,
  };
}

/** Each block's font and column width. */
const blocks = {
  headline: { font: posterFont(42, 700), width: 488 },
  benefitTitle: { font: posterFont(22, 600), width: 488 },
  body: { font: posterFont(23), width: 488 },
  benefitText: { font: posterFont(25, 700), width: 432 },
  scanTitle: { font: posterFont(24, 700), width: 312 },
  scanTip: { font: posterFont(20), width: 312 },
  link: { font: posterFont(16), width: 488 },
} as const;

type Block = keyof typeof blocks;
export type WrappedPoster = Record<Block, string[]>;

/** The poster's texts and link wrapped to their columns. */
export function wrapPosterTexts(context: CanvasRenderingContext2D, texts: SharePosterTexts, link: string): WrappedPoster {
  const source: Record<Block, string> = {
    headline: texts.headline,
    benefitTitle: texts.benefitTitle,
    body: texts.body,
    benefitText: texts.benefitText,
    scanTitle: texts.scanTitle,
    scanTip: texts.scanTip,
    link,
  };
  const wrapped = {} as WrappedPoster;
  for (const block of Object.keys(blocks) as Block[]) {
    context.font = blocks[block].font;
    wrapped[block] = wrapCanvasText(context, source[block], blocks[block].width);
  }
  return wrapped;
}

function roundedRect(context: CanvasRenderingContext2D, x: number, y: number, width: number, height: number, radius: number, colour: string): void {
  const r = Math.min(radius, width / 2, height / 2);
  context.beginPath();
  context.moveTo(x + r, y);
  context.arcTo(x + width, y, x + width, y + height, r);
  context.arcTo(x + width, y + height, x, y + height, r);
  context.arcTo(x, y + height, x, y, r);
  context.arcTo(x, y, x + width, y, r);
  context.closePath();
  context.fillStyle = colour;
  context.fill();
}

function writeLines(context: CanvasRenderingContext2D, lines: readonly string[], x: number, top: number, lineHeight: number, font: string, colour: string): void {
  context.font = font;
  context.fillStyle = colour;
  context.textBaseline = "top";
  lines.forEach((line, index) => context.fillText(line, x, top + index * lineHeight));
}

/**
 * Draws the poster onto `poster`, resizing it to the wrapped texts' height.
 * `qrCode` is a canvas holding the link's QR code; `logo` is drawn when it
 * has loaded, else the brand name is written in its place.
 */
export function drawSharePoster(poster: HTMLCanvasElement, qrCode: HTMLCanvasElement, logo: HTMLImageElement | null, texts: SharePosterTexts, link: string): void {
  const measuring = poster.getContext("2d");
  if (!measuring) throw new Error("The poster canvas has no 2D context");
  const wrapped = wrapPosterTexts(measuring, texts, link);
  const layout = posterLayout({
    headline: wrapped.headline.length,
    benefitTitle: wrapped.benefitTitle.length,
    body: wrapped.body.length,
    benefitText: wrapped.benefitText.length,
    scanTitle: wrapped.scanTitle.length,
    scanTip: wrapped.scanTip.length,
    link: wrapped.link.length,
  });
  // Resizing clears the canvas and resets its state.
  poster.width = posterWidth;
  poster.height = layout.height;
  const context = poster.getContext("2d")!;
  const { height } = layout;

  const background = context.createLinearGradient(0, 0, posterWidth, height);
  background.addColorStop(0, "#dbeafe");
  background.addColorStop(0.48, "#f8fbff");
  background.addColorStop(1, "#c7d2fe");
  context.fillStyle = background;
  context.fillRect(0, 0, posterWidth, height);
  roundedRect(context, 38, 38, 564, height - 76, 34, "#ffffff");
  roundedRect(context, 68, 68, 504, 86, 24, "#eff6ff");

  if (logo && logo.complete && logo.naturalWidth > 0 && logo.naturalHeight > 0) {
    const scale = Math.min(160 / logo.naturalWidth, 50 / logo.naturalHeight);
    context.drawImage(logo, 88, 86, logo.naturalWidth * scale, logo.naturalHeight * scale);
  } else {
    writeLines(context, [texts.brand], 88, 96, 0, posterFont(30, 700), "#0052d9");
  }

  const badgeFont = posterFont(18, 600);
  context.font = badgeFont;
  const badgeWidth = Math.min(276, context.measureText(texts.badge).width + 32);
  const badgeLines = wrapCanvasText(context, texts.badge, badgeWidth - 32);
  roundedRect(context, 552 - badgeWidth, 90, badgeWidth, 42, 21, "#2563eb");
  context.font = badgeFont;
  context.fillStyle = "#ffffff";
  context.textBaseline = "middle";
  context.fillText(badgeLines.join(" "), 568 - badgeWidth, 111, badgeWidth - 32);

  writeLines(context, wrapped.headline, 76, layout.headlineTop, 52, blocks.headline.font, "#111827");
  writeLines(context, wrapped.benefitTitle, 76, layout.benefitTitleTop, 32, blocks.benefitTitle.font, "#2563eb");
  writeLines(context, wrapped.body, 76, layout.bodyTop, 35, blocks.body.font, "#374151");

  roundedRect(context, 76, layout.benefitBoxTop, 488, layout.benefitBoxHeight, 24, "#eef6ff");
  writeLines(context, wrapped.benefitText, 104, layout.benefitBoxTop + 20, 34, blocks.benefitText.font, "#1d4ed8");

  const scanTop = layout.scanBoxTop;
  roundedRect(context, 76, scanTop, 488, layout.scanBoxHeight, 24, "#eff6ff");
  context.drawImage(qrCode, 92, scanTop + (layout.scanBoxHeight - 120) / 2, 120, 120);
  writeLines(context, wrapped.scanTitle, 232, scanTop + 24, 31, blocks.scanTitle.font, "#111827");
  writeLines(context, wrapped.scanTip, 232, scanTop + wrapped.scanTitle.length * 31 + 36, 28, blocks.scanTip.font, "#6b7280");

  writeLines(context, wrapped.link, 76, layout.linkTop, 24, blocks.link.font, "#6b7280");
}

/** The file name of the downloaded poster. */
export const posterFileName = "brindlow-share-poster.png";
