import DOMPurify from "dompurify";

/** Tags a screenshot card's question snippet may keep; no attribute survives. */
export const questionHtmlTags = ["b", "i", "em", "strong", "br", "p", "ul", "ol", "li", "code", "pre", "span"];

export function sanitizeQuestionHtml(html: string): string {
  return DOMPurify.sanitize(html, {
    ALLOWED_TAGS: questionHtmlTags,
    ALLOWED_ATTR: [],
    ALLOW_DATA_ATTR: false,
    ALLOW_ARIA_ATTR: false,
  });
}
