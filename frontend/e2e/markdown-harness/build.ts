/**
 * Builds the Markdown harness page (a test-only entry, not part of dist/)
 * with the front end's own modules.
 */
import { fileURLToPath } from "node:url";
import { buildHarness } from "../harness-build";

const here = fileURLToPath(new URL(".", import.meta.url));

export function buildMarkdownHarness(): Promise<string> {
  return buildHarness(here, "markdown");
}
