// The inline start-up script of index.html: where it lives, how it is
// inlined, and the CSP source expression that allows exactly its bytes.
import { createHash } from "node:crypto";
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

export const startupScriptPath = join(dirname(fileURLToPath(import.meta.url)), "..", "src", "startup", "startup-script.js");

/** The marker in index.html that the build replaces with the inline script. */
export const startupScriptMarker = "<!-- brindlow:startup-script -->";

export function readStartupScript() {
  return readFileSync(startupScriptPath, "utf8");
}

/** CSP source expression for an inline script whose text is `source`. */
export function cspHashOf(source) {
  return `'sha256-${createHash("sha256").update(source, "utf8").digest("base64")}'`;
}

export function startupScriptCspHash() {
  return cspHashOf(readStartupScript());
}

// `node scripts/startup-script.mjs` prints the hash for the manifest's CSP.
if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1]) {
  process.stdout.write(`${startupScriptCspHash()}\n`);
}
