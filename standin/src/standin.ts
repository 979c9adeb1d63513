// The shared state of one stand-in instance: settings, the recorder, the
// queued replies, the accounts, and the reset hooks of the route groups.
import type { IncomingMessage } from "node:http";
import { AuthStore, type User } from "./auth/store.js";
import { startOutcomes, type OutcomeDefaults } from "./auth/turnstile.js";
import { consoleLogger, type Logger } from "./log.js";
import { Latches } from "./latches.js";
import { Recorder } from "./recorder.js";
import { ScriptedReplies } from "./scripted.js";

/** Origins the product's pages run at: the desktop host's local origin and the dev server. */
export const builtInOrigins: readonly string[] = [
  "brindlow://localhost",
  "http://localhost:5173",
  "http://127.0.0.1:5173",
];

export interface StandinOptions {
  /** Port to listen on; 0 picks a free one. Default 8002. */
  port?: number;
  /** Further page origins allowed by CORS (the preview server in tests). */
  extraOrigins?: string[];
  /** The session-token prefix shared with the front end and the host. Default "bw_". */
  tokenPrefix?: string;
  /** Whether sign-in asks for the bot check at first. Default true. */
  turnstile?: boolean;
  /** When set, widget tokens must have been issued for this site key. */
  turnstileSiteKey?: string | null;
  /** Sentences the recognizer expects at first (default: interview questions). */
  sentences?: string[];
  /**
   * The built front end (the folder with its index.html): the stand-in then
   * serves its sync viewer at "/sync/<record>", where the viewer links of a
   * build for the stand-in point (viewer-site.ts).
   */
  frontendDist?: string;
  logger?: Logger;
}

export const defaultPort = 8002;
export const defaultTokenPrefix = "bw_";

export function normalizeOrigin(origin: string): string {
  const trimmed = origin.trim().replace(/\/+$/, "");
  if (!/^[a-z][a-z0-9+.-]*:\/\/[^/?#\s]+$/i.test(trimmed)) {
    throw new Error(`not an origin: ${JSON.stringify(origin)}`);
  }
  return trimmed;
}

export class Standin {
  readonly logger: Logger;
  readonly recorder = new Recorder();
  readonly replies = new ScriptedReplies();
  readonly latches = new Latches();
  readonly tokenPrefix: string;
  auth: AuthStore;
  turnstileEnabled: boolean;
  turnstileSiteKey: string | null;
  /** What the bot check's frame and widget play when no outcome is queued for them. */
  outcomeDefaults: OutcomeDefaults = { ...startOutcomes };
  private origins: Set<string>;
  private readonly resetHooks: (() => void)[] = [];

  constructor(readonly options: StandinOptions = {}) {
    this.logger = options.logger ?? consoleLogger;
    this.tokenPrefix = options.tokenPrefix ?? defaultTokenPrefix;
    this.auth = new AuthStore(this.tokenPrefix);
    this.turnstileEnabled = options.turnstile ?? true;
    this.turnstileSiteKey = options.turnstileSiteKey ?? null;
    this.origins = this.startOrigins();
  }

  private startOrigins(): Set<string> {
    return new Set([...builtInOrigins, ...(this.options.extraOrigins ?? []).map(normalizeOrigin)]);
  }

  isAllowedOrigin(origin: string | undefined): origin is string {
    return origin !== undefined && this.origins.has(origin);
  }

  allowedOrigins(): string[] {
    return [...this.origins];
  }

  addOrigins(origins: string[]): void {
    for (const origin of origins) this.origins.add(normalizeOrigin(origin));
  }

  /** The signed-in user of a request's "jwt-token" header, or null. */
  userOf(req: IncomingMessage): User | null {
    const token = req.headers["jwt-token"];
    return this.auth.lookup(typeof token === "string" ? token : null);
  }

  onReset(hook: () => void): void {
    this.resetHooks.push(hook);
  }

  /** Back to the state right after start: records, queues, accounts and settings. */
  reset(): void {
    this.recorder.clear();
    this.replies.clear();
    this.latches.reset();
    this.auth = new AuthStore(this.tokenPrefix);
    this.turnstileEnabled = this.options.turnstile ?? true;
    this.turnstileSiteKey = this.options.turnstileSiteKey ?? null;
    this.outcomeDefaults = { ...startOutcomes };
    this.origins = this.startOrigins();
    for (const hook of this.resetHooks) hook();
  }
}
