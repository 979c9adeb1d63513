/**
 * The stand-in service the end-to-end tests run against (started by the
 * Playwright configuration), and its control API. The default build's
 * API_BASE_URL is this address.
 */
import { expect, type Page } from "@playwright/test";
import { standinControl } from "../../tests/support/standin-launcher.ts";

export const standinPort = 8002;
export const standinUrl = `http://127.0.0.1:${standinPort}`;

/** A call of the stand-in's control API. */
export const control = <T = any>(method: string, path: string, body?: unknown) => standinControl<T>(standinUrl, method, path, body);

/** A call of the service's own API as the signed-in page makes it (the session token in "jwt-token"); a refusal throws. */
export async function serviceCall<T = Record<string, unknown>>(token: string, method: string, path: string, body?: unknown): Promise<T> {
  const reply = await fetch(`${standinUrl}${path}`, {
    method,
    headers: { "Content-Type": "application/json", "jwt-token": token },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await reply.text();
  if (!reply.ok) throw new Error(`${method} ${path} answered ${reply.status}: ${text}`);
  return (text ? JSON.parse(text) : {}) as T;
}

export interface RecordedRequest {
  id: number;
  method: string;
  path: string;
  headers: Record<string, string>;
  body: unknown;
  status: number;
}

export const standin = {
  reset: () => control("POST", "/reset"),
  setBotCheck: (turnstile: boolean) => control("PUT", "/auth/settings", { turnstile }),
  queueReply: (reply: { path: string; method?: string; status: number; body?: unknown; headers?: Record<string, string>; times?: number }) =>
    control("POST", "/replies", reply),
  /** Drops the replies and scripts still queued. */
  clearReplies: () => control("DELETE", "/replies"),
  /** The code the stand-in "mailed" to this address. */
  codeFor: async (email: string) => (await control<{ code: string }>("GET", `/auth/code?email=${encodeURIComponent(email)}`)).code,
  /** A signed-in session made without the interface. */
  session: (email: string) => control<{ token: string; user_id: number; user_name: string }>("POST", "/auth/session", { email }),
  requests: async (path: string, method?: string) =>
    (await control<{ requests: RecordedRequest[] }>("GET", `/requests?path=${encodeURIComponent(path)}${method ? `&method=${method}` : ""}`)).requests,
  /** The outcomes the bot check's next frames (desktop) or widgets (browser) play, in order. */
  turnstile: (target: "frame" | "widget", outcomes: unknown[]) =>
    control("POST", "/replies", { replies: outcomes.map((outcome) => ({ path: target === "frame" ? "/auth/turnstile/frame" : "/turnstile/v0/widget", outcome })) }),
  seedKnowledgeGroups: (token: string, count: number, prefix: string, knowledge_type: "qa" | "document" = "qa") =>
    control<{ ids: number[] }>("POST", "/knowledge/groups", { token, count, prefix, knowledge_type }),
  /** Pieces of a document import are inserted every `stepMs`. */
  knowledgeImport: (settings: { stepMs: number }) => control("POST", "/knowledge/import", settings),
  /** Records for the token's user: "<prefix> 001" is the oldest; statuses go round the list given. */
  seedRecords: (token: string, count: number, options: { prefix?: string; type?: 1 | 2; statuses?: number[] } = {}) =>
    control<{ ids: number[] }>("POST", "/copilot/seed", { token, count, ...options }),
  seedHotwordLibraries: (token: string, count: number, prefix: string, words: { word: string; pinned?: boolean }[] = []) =>
    control<{ ids: number[] }>("POST", "/hotwords/groups", { token, count, prefix, words }),
  seedResume: (token: string, resume: Record<string, unknown>) => control<{ resume_id: number }>("POST", "/resumes", { token, resume }),
  /** The next diagnosis stream plays this script. */
  scriptDiagnosis: (stream: { cutAfter?: number; holdAfter?: number; error?: string; status?: number; message?: string }) =>
    control("POST", "/replies", { path: "/resume/diagnose", stream }),
  diagnosisStreams: async () => (await control<{ streams: { id: number; resume_id: number; pieces: number; state: string }[] }>("GET", "/resume/diagnose/streams")).streams,
  releaseDiagnosis: () => control("POST", "/resume/diagnose/release"),
  guideSettings: (stepMs: number) => control("PUT", "/prediction/settings", { stepMs }),
  advanceGuide: (id: number) => control("POST", "/prediction/advance", { id }),
  failGuide: (id: number, message: string) => control("POST", "/prediction/fail", { id, message }),
  /** What /user/referral_code answers for that session's user ("" for none). */
  setReferralCode: (token: string, code: string, options: { anyForm?: boolean } = {}) =>
    control("PUT", "/user/referral_code", { token, code, ...options }),
  /** Every account with the inviter it signed up with. */
  users: async () => (await control<{ users: { user_id: number; email: string; inviter: string }[] }>("GET", "/user/users")).users,
  /** What the release folder's latest.json answers. */
  setLatestRelease: (settings: { variant?: string; version?: string; notes?: string; pub_date?: string }) => control("PUT", "/releases/latest", settings),
};

/** Signs the page in with a fresh session (the token seeded into local storage before the first load). */
export async function signInPage(page: Page, name: string) {
  const session = await standin.session(`${name}-${Date.now().toString(36)}@example.com`);
  await page.addInitScript((token) => {
    if (!sessionStorage.getItem("seeded")) {
      sessionStorage.setItem("seeded", "1");
      localStorage.setItem("authing_token", token);
      localStorage.setItem("tall-wick-jwt", token);
    }
  }, session.token);
  return session;
}

/**
 * Signs a new user in through the sign-in dialog the page shows (e-mail, the
 * code read from the stand-in); returns the address. The page starts afresh
 * once the dialog is gone.
 */
export async function signInThroughDialog(page: Page, name: string): Promise<string> {
  const dialog = page.getByRole("dialog", { name: "Sign in to continue" });
  const email = `${name}-${Date.now().toString(36)}@example.com`;
  await dialog.getByLabel("Email address").fill(email);
  await dialog.getByRole("button", { name: "Send sign-in code" }).click();
  // The code exists once the card counts down to the next send.
  await expect(dialog.getByRole("button", { name: /^Resend in \d+s$/ })).toBeDisabled();
  await dialog.getByLabel("Verification code").fill(await standin.codeFor(email));
  await dialog.getByRole("button", { name: "Sign in", exact: true }).click();
  await expect(dialog).toBeHidden();
  return email;
}
