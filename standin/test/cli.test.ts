// The command line as `make run` uses it: a separate process, its settings,
// the sign-in code on the console, and a clean stop on SIGTERM.
import assert from "node:assert/strict";
import { spawn, type ChildProcessWithoutNullStreams } from "node:child_process";
import { once } from "node:events";
import { writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, it } from "node:test";
import { fileURLToPath } from "node:url";
import { control, waitFor } from "./helpers.js";

const root = fileURLToPath(new URL("..", import.meta.url));

function start(args: string[], env: Record<string, string> = {}) {
  const child = spawn(process.execPath, ["--import", "tsx", "src/main.ts", ...args], {
    cwd: root,
    env: { ...process.env, ...env },
  }) as ChildProcessWithoutNullStreams;
  const output = { stdout: "", stderr: "" };
  child.stdout.on("data", (chunk: Buffer) => (output.stdout += chunk.toString()));
  child.stderr.on("data", (chunk: Buffer) => (output.stderr += chunk.toString()));
  return { child, output };
}

async function listening(output: { stdout: string; stderr: string }): Promise<string> {
  const match = await waitFor(() => /standin listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(output.stdout), 60000, "the ready line");
  return match[1]!;
}

async function stop(child: ChildProcessWithoutNullStreams): Promise<number | null> {
  const exited = once(child, "exit");
  child.kill("SIGTERM");
  const [code] = await exited;
  return code as number | null;
}

describe("command line", { concurrency: true }, () => {
  it("starts with its settings, prints sign-in codes and stops on SIGTERM", async () => {
    const sentences = join(tmpdir(), `standin-sentences-${process.pid}.txt`);
    writeFileSync(sentences, "Tell me a joke\n\nWhat is a hash map?\n");
    const { child, output } = start(["--port", "0", "--origin", "http://127.0.0.1:4444", "--no-turnstile", "--sentences", sentences], {
      STANDIN_ORIGINS: "http://127.0.0.1:4555",
    });
    try {
      const base = await listening(output);
      const reply = await fetch(base + "/auth/methods", { headers: { Origin: "http://127.0.0.1:4444" } });
      assert.deepEqual(await reply.json(), { turnstile: false });
      assert.equal(reply.headers.get("access-control-allow-origin"), "http://127.0.0.1:4444");
      const fromEnv = await fetch(base + "/auth/methods", { headers: { Origin: "http://127.0.0.1:4555" } });
      assert.equal(fromEnv.headers.get("access-control-allow-origin"), "http://127.0.0.1:4555");
      assert.deepEqual((await control(base, "GET", "/asr/config")).sentences, ["Tell me a joke", "What is a hash map?"]);

      await fetch(base + "/auth/email/send", {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ email: "me@example.com" }),
      });
      const { code } = await control(base, "GET", "/auth/last-code");
      await waitFor(() => output.stdout.includes(`sign-in code for me@example.com: ${code}`), 15000, "the code on the console");
      const verify = await fetch(base + "/auth/email/verify", {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ email: "me@example.com", code, inviter: "" }),
      });
      const { token } = await verify.json();
      await fetch(base + `/user/info?token=${token}`, { headers: { "jwt-token": token } });
      await waitFor(() => output.stdout.includes("GET /user/info?token="), 15000, "the request log");
      assert.ok(!output.stdout.includes(token), "the token never reaches the console");
    } catch (error) {
      child.kill("SIGKILL");
      throw error;
    }
    assert.equal(await stop(child), 0);
  });

  const refused: { args: string[]; message: RegExp }[] = [
    { args: ["--port", "70000"], message: /invalid port/ },
    { args: ["--origin", "not an origin"], message: /not an origin/ },
    { args: ["--token-prefix", "BW-"], message: /token prefix/ },
    { args: ["--bogus"], message: /Unknown option/ },
    { args: ["--frontend-dist", join(tmpdir(), "no-such-build")], message: /no built front end at .*no-such-build/ },
  ];
  for (const { args, message } of refused) {
    it(`refuses ${args.join(" ")}`, async () => {
      const { child, output } = start(["--port", "0", ...args]);
      const [code] = await once(child, "exit");
      assert.equal(code, 1);
      assert.match(output.stderr, message);
    });
  }
});
