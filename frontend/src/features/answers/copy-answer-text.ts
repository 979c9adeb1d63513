/** Copying an answer: its Markdown as readable plain text. */
import { toast } from "sonner";
import { copyText } from "@/components/markdown/copy-text";
import { i18n } from "@/i18n";

/** Markdown as plain text: markers of headings, emphasis, code, links, images, quotes and tables removed. */
export function markdownToPlainText(markdown: string): string {
  return markdown
    .replace(/^\s*(`{3,}|~{3,}).*$/gm, "")
    .replace(/!\[([^\]]*)\]\([^)]*\)/g, "$1")
    .replace(/\[([^\]]+)\]\(([^)]*)\)/g, "$1")
    .replace(/^\s{0,3}#{1,6}\s+/gm, "")
    .replace(/^\s{0,3}>\s?/gm, "")
    .replace(/^\s*\|?(\s*:?-{3,}:?\s*\|)+\s*:?-*:?\s*\|?\s*$/gm, "")
    .replace(/^\s*\|(.*)\|\s*$/gm, (_, row: string) => row.split("|").map((cell) => cell.trim()).join("\t"))
    .replace(/(\*\*|__)(.+?)\1/g, "$2")
    .replace(/(^|[^*\w])\*(?!\s)([^*\n]+?)\*(?!\w)/g, "$1$2")
    .replace(/~~(.+?)~~/g, "$1")
    .replace(/`([^`\n]+)`/g, "$1")
    .replace(/^\s*\$\$\s*$/gm, "")
    .replace(/\n{3,}/g, "\n\n")
    .trim();
}

/** Copies an answer as plain text and says so in a toast. */
export async function copyAnswerText(markdown: string): Promise<boolean> {
  const ok = await copyText(markdownToPlainText(markdown));
  if (ok) toast.success(i18n.t("interview.detail.copySuccess"));
  else toast.error(i18n.t("interview.detail.copyFailed"));
  return ok;
}
