/**
 * Builds the speech harness page (a test-only entry, not part of dist/)
 * with the front end's own modules, pointed at a given service address.
 */
import { fileURLToPath } from "node:url";
import { buildHarness } from "../harness-build";

const here = fileURLToPath(new URL(".", import.meta.url));

export async function buildSpeechHarness(apiBaseUrl: string): Promise<string> {
  return buildHarness(here, "speech", {
    "import.meta.env.VITE_API_BASE_URL": JSON.stringify(apiBaseUrl),
    // The stand-in also plays both speech providers.
    "import.meta.env.VITE_ELEVENLABS_ORIGIN": JSON.stringify(apiBaseUrl.replace(/^http/, "ws")),
    "import.meta.env.VITE_AZURE_SPEECH_ENDPOINT": JSON.stringify(
      `${apiBaseUrl.replace(/^http/, "ws")}/speech/recognition/conversation/cognitiveservices/v1`,
    ),
  });
}
