// Command line: starts the stand-in service on 127.0.0.1.
//   npx tsx src/main.ts [--port N] [--origin URL]... [--token-prefix xx_] [--no-turnstile]
//                       [--site-key KEY] [--sentences FILE] [--frontend-dist DIR] [--quiet]
// Environment: STANDIN_PORT, STANDIN_ORIGINS (comma-separated), STANDIN_TOKEN_PREFIX,
// STANDIN_TURNSTILE ("0" turns the bot check off), STANDIN_SITE_KEY, STANDIN_SENTENCES
// (a file with one expected sentence per line), STANDIN_FRONTEND_DIST (the built front
// end, whose sync viewer the stand-in then serves at /sync/<record>).
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { parseArgs } from "node:util";
import { consoleLogger, silentLogger } from "./log.js";
import { startStandin } from "./server.js";
import { defaultPort } from "./standin.js";

const usage =
  "Usage: standin [--port N] [--origin URL]... [--token-prefix xx_] [--no-turnstile] [--site-key KEY] [--sentences FILE] [--frontend-dist DIR] [--quiet]";

async function main(): Promise<void> {
  const { values } = parseArgs({
    options: {
      port: { type: "string" },
      origin: { type: "string", multiple: true },
      "token-prefix": { type: "string" },
      "no-turnstile": { type: "boolean" },
      "site-key": { type: "string" },
      sentences: { type: "string" },
      "frontend-dist": { type: "string" },
      quiet: { type: "boolean" },
      help: { type: "boolean", short: "h" },
    },
    strict: true,
  });
  if (values.help) {
    console.log(usage);
    return;
  }
  const portText = values.port ?? process.env.STANDIN_PORT ?? String(defaultPort);
  const port = Number(portText);
  if (!Number.isInteger(port) || port < 0 || port > 65535) throw new Error(`invalid port ${portText}`);
  const origins = [
    ...(process.env.STANDIN_ORIGINS ?? "").split(",").map((o) => o.trim()).filter(Boolean),
    ...(values.origin ?? []),
  ];
  const sentencesFile = values.sentences ?? process.env.STANDIN_SENTENCES;
  const sentences = sentencesFile
    ? readFileSync(sentencesFile, "utf8").split("\n").map((line) => line.trim()).filter(Boolean)
    : undefined;
  const frontendDist = values["frontend-dist"] ?? process.env.STANDIN_FRONTEND_DIST;
  if (frontendDist !== undefined && !existsSync(join(frontendDist, "index.html"))) {
    throw new Error(`no built front end at ${frontendDist} (its index.html is missing)`);
  }
  const running = await startStandin({
    sentences,
    frontendDist,
    port,
    extraOrigins: origins,
    tokenPrefix: values["token-prefix"] ?? process.env.STANDIN_TOKEN_PREFIX,
    turnstile: values["no-turnstile"] ? false : process.env.STANDIN_TURNSTILE !== "0",
    turnstileSiteKey: values["site-key"] ?? process.env.STANDIN_SITE_KEY ?? null,
    logger: values.quiet ? { ...silentLogger, warn: consoleLogger.warn } : consoleLogger,
  });
  let stopping = false;
  const stop = () => {
    if (stopping) return;
    stopping = true;
    running.close().then(
      () => process.exit(0),
      () => process.exit(1),
    );
  };
  process.on("SIGINT", stop);
  process.on("SIGTERM", stop);
  // Scripts wait for this line (after the signal handlers, so a stop right after it is clean).
  console.log(`standin listening on ${running.url}`);
}

main().catch((error: unknown) => {
  console.error(`standin: ${error instanceof Error ? error.message : String(error)}`);
  process.exit(1);
});
