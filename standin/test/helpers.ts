// Shared helpers of the stand-in's tests: a stand-in on a free port, speech
// made with espeak-ng, PDFs printed by Chromium, a recognition-stream client
// and bounded polling.
import { execFile } from "node:child_process";
import { mkdtempSync, readFileSync, existsSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createHash } from "node:crypto";
import { promisify } from "node:util";
import { chromium } from "playwright-core";
import WebSocket from "ws";
import { standinControl } from "../../tests/support/standin-launcher.ts";
import { waitFor as waitUntil } from "../../tests/support/wait.ts";
import { silentLogger } from "../src/log.js";
import { startStandin, type RunningStandin } from "../src/server.js";
import type { StandinOptions } from "../src/standin.js";

const run = promisify(execFile);

export async function startTestStandin(options: StandinOptions = {}): Promise<RunningStandin> {
  return startStandin({ port: 0, logger: silentLogger, ...options });
}

/**
 * Polls `check` until it returns a truthy value, failing after `timeoutMs`
 * (scaled on slow machines): the shared wait of the TypeScript tests.
 */
export async function waitFor<T>(check: () => T | Promise<T>, timeoutMs = 15000, what = "condition"): Promise<NonNullable<T>> {
  return waitUntil(what, check, { timeoutMs, intervalMs: 20 });
}

/** A PDF printed by Chromium from the lines, one paragraph each (real fonts, real text layout). */
export async function printedPdf(lines: string[]): Promise<Buffer> {
  const browser = await chromium.launch({ executablePath: "/usr/bin/chromium" });
  try {
    const page = await browser.newPage();
    await page.setContent(lines.map((l) => `<p>${l}</p>`).join(""));
    return await page.pdf();
  } finally {
    await browser.close();
  }
}

const speechDir = mkdtempSync(join(tmpdir(), "standin-speech-"));
process.on("exit", () => rmSync(speechDir, { recursive: true, force: true }));

/** 16 kHz mono s16le PCM of `text` spoken by espeak-ng (cached per text and voice). */
export async function speech(text: string, voice = "en-us"): Promise<Buffer> {
  const key = createHash("sha1").update(voice + "\n" + text).digest("hex").slice(0, 12);
  const raw = join(speechDir, `${key}.raw`);
  if (!existsSync(raw)) {
    const wav = join(speechDir, `${key}.wav`);
    await run("espeak-ng", ["-v", voice, "-w", wav, text]);
    // -R: repeatable dither, so the same text always gives the same samples.
    await run("sox", ["-R", wav, "-t", "raw", "-r", "16000", "-c", "1", "-b", "16", "-e", "signed-integer", "-L", raw]);
  }
  return readFileSync(raw);
}

export function silence(ms: number): Buffer {
  return Buffer.alloc(Math.round(ms * 16) * 2);
}

/** Splits PCM into blocks as the capture delivers them (6,400 bytes = 200 ms). */
export function blocks(pcm: Buffer, size = 6400): Buffer[] {
  const out: Buffer[] = [];
  for (let offset = 0; offset < pcm.length; offset += size) out.push(pcm.subarray(offset, offset + size));
  return out;
}

export function control(base: string, method: string, path: string, body?: unknown): Promise<any> {
  return standinControl(base, method, path, body);
}

/**
 * Queues scripts that the route at `path` plays, in order, on the one reply
 * queue (POST /__control/replies): each a `stream`, `fault` or `outcome` entry.
 */
export function queueScripts(base: string, path: string, kind: "stream" | "fault" | "outcome", ...scripts: unknown[]): Promise<any> {
  return control(base, "POST", "/replies", { replies: scripts.map((script) => ({ path, [kind]: script })) });
}

/** A JSON call of a product endpoint as the session `token`: its status and parsed body (null when empty). */
export async function callAs(base: string, token: string, method: string, path: string, body?: unknown): Promise<{ status: number; body: any }> {
  const reply = await fetch(base + path, {
    method,
    headers: { "Content-Type": "application/json", "jwt-token": token },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await reply.text();
  return { status: reply.status, body: text ? JSON.parse(text) : null };
}

export async function signedInToken(base: string, email = "tester@example.com"): Promise<string> {
  return (await control(base, "POST", "/auth/session", { email })).token;
}

/** A test's fresh start: resets the stand-in, then signs in as `email`; the session's token. */
export async function resetAndSignIn(base: string, email?: string): Promise<string> {
  await control(base, "POST", "/reset");
  return signedInToken(base, email);
}

export function asrUrl(base: string, query: Record<string, string>): string {
  const url = new URL("/asr/stream", base.replace(/^http/, "ws"));
  for (const [key, value] of Object.entries(query)) url.searchParams.set(key, value);
  return url.toString();
}

export function runTask(taskId: string, parameters: Record<string, unknown> = {}): string {
  return JSON.stringify({
    header: { action: "run-task", task_id: taskId, streaming: "duplex" },
    payload: {
      task_group: "audio",
      task: "asr",
      function: "recognition",
      parameters: {
        format: "pcm",
        sample_rate: 16000,
        disfluency_removal_enabled: false,
        punctuation_prediction_enabled: true,
        semantic_punctuation_enabled: false,
        max_sentence_silence: 1000,
        ...parameters,
      },
      language_code: "en-US",
      input: {},
    },
  });
}

export function finishTask(taskId: string): string {
  return JSON.stringify({ header: { action: "finish-task", task_id: taskId, streaming: "duplex" }, payload: { input: {} } });
}

export interface Closed {
  code: number;
  reason: string;
}

/** A recognition-stream client that keeps every message it receives. */
export class StreamClient {
  readonly messages: any[] = [];
  closed: Closed | null = null;
  error: Error | null = null;
  unexpected: { status: number; body: string } | null = null;

  private constructor(readonly ws: WebSocket) {
    ws.on("message", (data, isBinary) => {
      if (isBinary) return;
      const text = data.toString();
      try {
        this.messages.push(JSON.parse(text));
      } catch {
        this.messages.push(text);
      }
    });
    ws.on("close", (code, reason) => (this.closed = { code, reason: reason.toString() }));
    ws.on("error", (error) => (this.error = error));
  }

  /** Opens the socket; resolves once it is open or refused. */
  static connect(url: string): Promise<StreamClient> {
    const ws = new WebSocket(url);
    const client = new StreamClient(ws);
    return new Promise((resolve) => {
      ws.on("open", () => resolve(client));
      ws.on("unexpected-response", (_req, res) => {
        let body = "";
        res.on("data", (chunk: Buffer) => (body += chunk.toString()));
        res.on("end", () => {
          client.unexpected = { status: res.statusCode ?? 0, body };
          resolve(client);
        });
      });
      ws.on("error", () => resolve(client));
    });
  }

  send(data: string | Buffer): void {
    this.ws.send(data);
  }

  sendAudio(pcm: Buffer, size = 6400): void {
    for (const block of blocks(pcm, size)) this.ws.send(block);
  }

  events(name?: string): any[] {
    return this.messages.filter((m) => !name || eventOf(m) === name);
  }

  finals(): any[] {
    return this.events("result-generated")
      .map((m) => m.payload.output.sentence)
      .filter((s) => s.sentence_end === true);
  }

  async waitForEvent(name: string, count = 1, timeoutMs = 30000): Promise<any[]> {
    return waitFor(() => (this.events(name).length >= count ? this.events(name) : null), timeoutMs, `${count} × ${name}`);
  }

  async waitForClose(timeoutMs = 30000): Promise<Closed> {
    return waitFor(() => this.closed, timeoutMs, "close");
  }

  close(): void {
    this.ws.close();
  }
}

export function eventOf(message: any): string | undefined {
  return message?.header?.event ?? message?.event;
}
