/**
 * Builds the interface-kit harness page (a test-only entry, not part of
 * dist/) with the front end's own kit and style sheet.
 */
import { fileURLToPath } from "node:url";
import { buildHarness } from "../harness-build";

const here = fileURLToPath(new URL(".", import.meta.url));

export function buildKitHarness(): Promise<string> {
  return buildHarness(here, "kit", {}, { styles: true });
}
