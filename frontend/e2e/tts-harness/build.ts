/**
 * Builds the read-aloud harness page (a test-only entry, not part of dist/)
 * with the front end's own modules, pointed at a given service address.
 */
import { fileURLToPath } from "node:url";
import { buildHarness } from "../harness-build";

const here = fileURLToPath(new URL(".", import.meta.url));

export async function buildTtsHarness(apiBaseUrl: string): Promise<string> {
  return buildHarness(here, "tts", { "import.meta.env.VITE_API_BASE_URL": JSON.stringify(apiBaseUrl) });
}
