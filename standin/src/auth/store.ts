// Accounts, sessions, e-mail codes and bot-check proofs of the stand-in.
// Everything is in memory: a restart of the stand-in signs everyone out.
import { createHash, randomBytes, randomInt, timingSafeEqual } from "node:crypto";

export interface User {
  user_id: number;
  user_name: string;
  email: string;
  inviter: string;
  /** The user's own referral code as the service answers it; "" when the service has none. */
  referral_code: string;
}

export interface SentCode {
  email: string;
  code: string;
  sentAt: number;
}

/** 43 characters of the URL-safe Base64 alphabet, as the session form and the proofs use. */
export const base64Url43 = /^[A-Za-z0-9_-]{43}$/;

/** The session-form prefix: two lower-case letters and an underscore. */
export const tokenPrefixForm = /^[a-z]{2}_$/;

export const codeLifetimeMs = 10 * 60 * 1000;
export const maxCodeAttempts = 5;
/** A proof lives a little longer than the 280 s after which the page renews it. */
export const proofLifetimeMs = 300 * 1000;

export type ProofCheck = { ok: true } | { ok: false; reason: string };

interface PendingCode {
  code: string;
  expires: number;
  attempts: number;
}

interface Transaction {
  challenge: string;
  expires: number;
}

interface WidgetToken {
  sitekey: string;
  expires: number;
}

export function randomBase64Url43(): string {
  return randomBytes(32).toString("base64url");
}

export function sha256Base64Url(text: string): string {
  return createHash("sha256").update(text, "utf8").digest("base64url");
}

export function isSessionToken(token: string, prefix: string): boolean {
  return token.length === 46 && token.startsWith(prefix) && base64Url43.test(token.slice(3));
}

export class AuthStore {
  private users = new Map<string, User>();
  private sessions = new Map<string, User>();
  private codes = new Map<string, PendingCode>();
  private transactions = new Map<string, Transaction>();
  private widgetTokens = new Map<string, WidgetToken>();
  private nextUserId = 10001;
  lastCode: SentCode | null = null;

  constructor(
    readonly tokenPrefix: string,
    private readonly now: () => number = Date.now,
  ) {
    if (!tokenPrefixForm.test(tokenPrefix)) {
      throw new Error(`token prefix must be two lower-case letters and "_", got ${JSON.stringify(tokenPrefix)}`);
    }
  }

  // --- accounts and sessions ---

  userFor(email: string, inviter = ""): User {
    const key = email.toLowerCase();
    let user = this.users.get(key);
    if (!user) {
      const user_id = this.nextUserId++;
      user = { user_id, user_name: key.split("@")[0] || key, email: key, inviter, referral_code: `BW${user_id}` };
      this.users.set(key, user);
    }
    return user;
  }

  allUsers(): User[] {
    return [...this.users.values()];
  }

  createSession(user: User): string {
    let token: string;
    do token = this.tokenPrefix + randomBase64Url43();
    while (this.sessions.has(token));
    this.sessions.set(token, user);
    return token;
  }

  /** The user of a live session token, or null. */
  lookup(token: string | undefined | null): User | null {
    if (!token || !isSessionToken(token, this.tokenPrefix)) return null;
    return this.sessions.get(token) ?? null;
  }

  revoke(token: string): boolean {
    return this.sessions.delete(token);
  }

  // --- e-mail codes ---

  /** Issues a fresh six-digit code for the address, replacing an older one. */
  issueCode(email: string): string {
    const code = String(randomInt(0, 1_000_000)).padStart(6, "0");
    const key = email.toLowerCase();
    this.codes.set(key, { code, expires: this.now() + codeLifetimeMs, attempts: 0 });
    this.lastCode = { email: key, code, sentAt: this.now() };
    return code;
  }

  codeFor(email: string): string | null {
    const pending = this.codes.get(email.toLowerCase());
    return pending && pending.expires > this.now() ? pending.code : null;
  }

  /** Checks a code; a match is consumed, and too many misses void the code. */
  checkCode(email: string, code: string): "ok" | "wrong" | "expired" | "none" {
    const key = email.toLowerCase();
    const pending = this.codes.get(key);
    if (!pending) return "none";
    if (pending.expires <= this.now()) {
      this.codes.delete(key);
      return "expired";
    }
    const given = Buffer.from(code, "utf8");
    const wanted = Buffer.from(pending.code, "utf8");
    const match = given.length === wanted.length && timingSafeEqual(given, wanted);
    if (match) {
      this.codes.delete(key);
      return "ok";
    }
    pending.attempts += 1;
    if (pending.attempts >= maxCodeAttempts) this.codes.delete(key);
    return "wrong";
  }

  // --- bot-check proofs ---

  /** A transaction of the verification frame, bound to the page's challenge. */
  mintTransaction(challenge: string): string {
    const transaction = randomBase64Url43();
    this.transactions.set(transaction, { challenge, expires: this.now() + proofLifetimeMs });
    return transaction;
  }

  /** Redeems a frame transaction once: the verifier must hash to its challenge. */
  redeemTransaction(transaction: string, verifier: string): ProofCheck {
    const entry = this.transactions.get(transaction);
    if (!entry) return { ok: false, reason: "unknown or used transaction" };
    this.transactions.delete(transaction);
    if (entry.expires <= this.now()) return { ok: false, reason: "transaction expired" };
    const hashed = Buffer.from(sha256Base64Url(verifier));
    const challenge = Buffer.from(entry.challenge);
    if (hashed.length !== challenge.length || !timingSafeEqual(hashed, challenge)) {
      return { ok: false, reason: "verifier does not match the challenge" };
    }
    return { ok: true };
  }

  /** A token of the browser challenge widget. */
  mintWidgetToken(sitekey: string): string {
    const token = "standin." + randomBytes(24).toString("base64url");
    this.widgetTokens.set(token, { sitekey, expires: this.now() + proofLifetimeMs });
    return token;
  }

  redeemWidgetToken(token: string, requiredSiteKey: string | null): ProofCheck {
    const entry = this.widgetTokens.get(token);
    if (!entry) return { ok: false, reason: "unknown or used widget token" };
    this.widgetTokens.delete(token);
    if (entry.expires <= this.now()) return { ok: false, reason: "widget token expired" };
    if (requiredSiteKey !== null && entry.sitekey !== requiredSiteKey) {
      return { ok: false, reason: "widget token was issued for another site key" };
    }
    return { ok: true };
  }
}
