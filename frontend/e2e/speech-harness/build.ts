/**
 * Builds the speech harness page (a test-only entry, not part of dist/)
 * with the front end's own modules, pointed at a given service address.
 */
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import react from "@vitejs/plugin-react";
import { build } from "vite";

const here = fileURLToPath(new URL(".", import.meta.url));
const frontend = join(here, "..", "..");

export async function buildSpeechHarness(apiBaseUrl: string): Promise<string> {
  const outDir = mkdtempSync(join(tmpdir(), "brindlow-speech-harness-"));
  await build({
    configFile: false,
    root: here,
    logLevel: "warn",
    plugins: [react()],
    resolve: { alias: { "@": join(frontend, "src") } },
    define: {
      "import.meta.env.VITE_API_BASE_URL": JSON.stringify(apiBaseUrl),
      // The stand-in also plays both speech providers.
      "import.meta.env.VITE_ELEVENLABS_ORIGIN": JSON.stringify(apiBaseUrl.replace(/^http/, "ws")),
      "import.meta.env.VITE_AZURE_SPEECH_ENDPOINT": JSON.stringify(
        `${apiBaseUrl.replace(/^http/, "ws")}/speech/recognition/conversation/cognitiveservices/v1`,
      ),
    },
    build: { outDir, emptyOutDir: true, target: "es2022", minify: false },
  });
  return outDir;
}
