// Google sign-in transactions of the stand-in: started with a proof-key
// challenge, finished or cancelled on the fake consent page, exchanged once
// for a session token by the client that holds the verifier.
import { timingSafeEqual } from "node:crypto";
import { randomBase64Url43, sha256Base64Url } from "./store.js";

export const googleTransactionLifetimeMs = 10 * 60 * 1000;

export type GoogleState = "pending" | "finished" | "cancelled";

export interface GoogleTransaction {
  transaction: string;
  challenge: string;
  inviter: string;
  /** Where the browser goes back to; null for the desktop path (the client polls). */
  returnUrl: string | null;
  state: GoogleState;
  email: string | null;
  expires: number;
}

export type ExchangeResult =
  | { kind: "unknown" }
  | { kind: "wrong-verifier" }
  | { kind: "pending" }
  | { kind: "cancelled" }
  | { kind: "finished"; email: string; inviter: string };

export class GoogleSignIns {
  private readonly transactions = new Map<string, GoogleTransaction>();
  private latest: string | null = null;

  constructor(private readonly now: () => number = Date.now) {}

  start(challenge: string, inviter: string, returnUrl: string | null): GoogleTransaction {
    const entry: GoogleTransaction = {
      transaction: randomBase64Url43(),
      challenge,
      inviter,
      returnUrl,
      state: "pending",
      email: null,
      expires: this.now() + googleTransactionLifetimeMs,
    };
    this.transactions.set(entry.transaction, entry);
    this.latest = entry.transaction;
    return entry;
  }

  /** A live transaction (expired ones are dropped). */
  get(transaction: string): GoogleTransaction | null {
    const entry = this.transactions.get(transaction);
    if (!entry) return null;
    if (entry.expires <= this.now()) {
      this.transactions.delete(transaction);
      return null;
    }
    return entry;
  }

  latestTransaction(): string | null {
    return this.latest;
  }

  /** The consent page's answer; false when the transaction is gone or decided. */
  decide(transaction: string, decision: "finish" | "cancel", email: string): boolean {
    const entry = this.get(transaction);
    if (!entry || entry.state !== "pending") return false;
    entry.state = decision === "finish" ? "finished" : "cancelled";
    entry.email = decision === "finish" ? email : null;
    return true;
  }

  /**
   * The client's exchange. A wrong verifier is refused and leaves the
   * transaction for its owner; a decided transaction is used up.
   */
  exchange(transaction: string, verifier: string): ExchangeResult {
    const entry = this.get(transaction);
    if (!entry) return { kind: "unknown" };
    const hashed = Buffer.from(sha256Base64Url(verifier));
    const challenge = Buffer.from(entry.challenge);
    if (hashed.length !== challenge.length || !timingSafeEqual(hashed, challenge)) return { kind: "wrong-verifier" };
    if (entry.state === "pending") return { kind: "pending" };
    this.transactions.delete(transaction);
    if (entry.state === "cancelled") return { kind: "cancelled" };
    return { kind: "finished", email: entry.email!, inviter: entry.inviter };
  }

  list(): GoogleTransaction[] {
    return [...this.transactions.values()];
  }
}
