// The program's cost beside a video call, measured on this machine under
// Xvfb (software rendering) beside a bare WebKitGTK window of the same size
// in the same run: CPU idle on the home page, on the session page before
// its start, while listening to silence and to speech played into the null
// sink, while answers stream and while paused; the longest stall at the
// first Start and at a Start with a chosen microphone; start-up to the first
// contentful frame and to the painted home page (fresh and reused profile),
// with the CPU time spent by then; resident memory idle and after ten
// answers. Prints figures with their targets; never fails.
//
// Run inside scripts/with-test-env (scripts/bench does), from standin/ for
// its tsx: node --import tsx ../bench/resources/resources.ts
import { execFile, spawn, type ChildProcess } from "node:child_process";
import { mkdtempSync, mkdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { launchStandin, type LaunchedStandin } from "../../tests/support/standin-launcher.ts";
import { clearStoredSessions, createRecord, openReadyRecord, signedInRecord } from "../../tests/e2e-desktop/session-setup.ts";
import { program, root, startDesktop, waitFor, type DesktopSession } from "../../tests/e2e-desktop/webdriver.ts";
import { cpuOver, findInTree, machineLoad, rssMb } from "./proc.ts";

const run = promisify(execFile);
const build = process.env.BUILD_DIR ?? join(root, "build");
const helper = join(build, "bench", "resources", "resource_helper");
const seconds = Number(process.env.BENCH_SECONDS ?? 30);
// Starts per row and profile (the median is printed); BENCH_START_RUNS=N for more on a noisy machine.
// BENCH_COMPARE_EXECUTABLE=<path> measures a second build of the program beside the first.
const startRuns = Number(process.env.BENCH_START_RUNS ?? 3);
// One audio packet of 10 ms (160 samples) as the host sends it: about 1,150
// characters of signed byte values; 100 packets a second.
const eventsPerSecond = 100;
const eventBytes = 1150;

const pct = (v: number) => `${v.toFixed(1)} %`;
const median = (v: number[]) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)] ?? NaN;
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

function profileEnv(home: string): Record<string, string> {
  for (const d of ["runtime", "data", "cache", "config"]) mkdirSync(join(home, d), { recursive: true, mode: 0o700 });
  return {
    ...(process.env as Record<string, string>),
    XDG_RUNTIME_DIR: join(home, "runtime"),
    XDG_DATA_HOME: join(home, "data"),
    XDG_CACHE_HOME: join(home, "cache"),
    XDG_CONFIG_HOME: join(home, "config"),
  };
}

interface StartFigures {
  contentful: number;
  settled: number;
  /** CPU time of the process tree (host, web and network processes) at the two moments. */
  cpuContentful: number;
  cpuSettled: number;
}

/**
 * Start to the first frame with content and to the still screen, in ms, and
 * the CPU time the process tree had used by then. The screen must stay still
 * for 2 s: the bare window shows its empty frame at once and its page only
 * later, on a busy machine more than a second later, which a shorter wait
 * took for the end.
 */
async function watchStart(command: string[], env: Record<string, string>): Promise<StartFigures> {
  const { stdout } = await run(helper, ["watch", "2000", "30000", "--", ...command], { env, timeout: 60_000 });
  const field = (name: string) => Number(new RegExp(`\\b${name}=(-?\\d+)`).exec(stdout)?.[1]);
  return { contentful: field("contentful_ms"), settled: field("settled_ms"), cpuContentful: field("cpu_contentful_ms"), cpuSettled: field("cpu_settled_ms") };
}

async function startupFigures(): Promise<void> {
  console.log(`\nstart-up: process start to the first contentful frame / to the painted page (median of ${startRuns}; ${machineLoad()})`);
  clearStoredSessions();
  const rows: [string, string[]][] = [["program (guest home page)", [program]]];
  // BENCH_COMPARE_EXECUTABLE=<another build of the program> adds its row, so two
  // builds are measured in one run under the same load (before and after a change).
  const other = process.env.BENCH_COMPARE_EXECUTABLE;
  if (other) rows.push([`other build (${other})`, [other]]);
  const bareRow = "bare window";
  rows.push([bareRow, [helper, "bare"]]);
  const results: Record<string, { fresh: StartFigures[]; reused: StartFigures[] }> = {};
  for (const [name] of rows) results[name] = { fresh: [], reused: [] };
  // The rows take turns start by start, so a change of the machine's load
  // reaches all of them alike instead of the one that ran while it lasted.
  for (let i = 0; i < startRuns; i++) {
    for (const [name, command] of rows) {
      const home = mkdtempSync(join(tmpdir(), "brindlow-bench-start-"));
      try {
        const env = profileEnv(home);
        results[name]!.fresh.push(await watchStart(command, env));
        results[name]!.reused.push(await watchStart(command, env));
      } finally {
        rmSync(home, { recursive: true, force: true });
      }
    }
  }
  const figure = (runs: StartFigures[], k: keyof StartFigures) => median(runs.map((r) => r[k]));
  for (const profile of ["fresh", "reused"] as const) {
    const bare = results[bareRow]![profile];
    const [bc, bs, bcpu] = [figure(bare, "contentful"), figure(bare, "settled"), figure(bare, "cpuSettled")];
    console.log(`  ${profile} profile: bare window ${bc} ms / ${bs} ms (CPU time ${figure(bare, "cpuContentful")} ms / ${bcpu} ms)`);
    for (const [name] of rows) {
      if (name === bareRow) continue;
      const ours = results[name]![profile];
      const [oc, os, ocpu] = [figure(ours, "contentful"), figure(ours, "settled"), figure(ours, "cpuSettled")];
      console.log(`    ${name}: ${oc} ms / ${os} ms`);
      console.log(`      ratio to the painted page: ${(os / bs).toFixed(2)}x  (target: within 1.5x)`);
      // CPU time grows less with the machine's load than the wall clock does: the work a start costs.
      console.log(
        `      CPU time to the first contentful frame / to the painted page: ${figure(ours, "cpuContentful")} ms / ${ocpu} ms ` +
          `(ratio ${(ocpu / bcpu).toFixed(2)}x)`,
      );
    }
  }
}

interface Processes {
  host: number;
  web: number;
}

async function bareProcesses(args: string[]): Promise<{ child: ChildProcess; home: string; procs: () => Processes | null }> {
  const home = mkdtempSync(join(tmpdir(), "brindlow-bench-bare-"));
  const child = spawn(helper, ["bare", ...args], { env: profileEnv(home), stdio: "ignore" });
  const procs = () => {
    const web = findInTree(child.pid!, "WebKitWebProces");
    return web ? { host: child.pid!, web } : null;
  };
  await waitFor("the bare window's web process", async () => procs(), 30_000);
  return { child, home, procs };
}

async function stopBare(bare: { child: ChildProcess; home: string }): Promise<void> {
  bare.child.kill("SIGTERM");
  await new Promise((resolve) => bare.child.once("exit", resolve));
  rmSync(bare.home, { recursive: true, force: true });
}

async function cpuLine(label: string, procs: Processes, during?: () => Promise<void>, span = seconds): Promise<number> {
  const cpu = await cpuOver({ host: procs.host, web: procs.web }, span, during);
  const total = cpu.host! + cpu.web!;
  console.log(`  ${label}: ${pct(total)} (host ${pct(cpu.host!)}, web ${pct(cpu.web!)})`);
  return total;
}

/** The program WebKitWebDriver started, and its web process. */
async function programProcesses(): Promise<Processes> {
  const { stdout } = await run("pgrep", ["-n", "WebKitWebDriver"]);
  const driver = Number(stdout.trim());
  const host = findInTree(driver, "brindlow");
  const web = host ? findInTree(host, "WebKitWebProces") : undefined;
  if (!host || !web) throw new Error("the program's processes were not found");
  return { host, web };
}

/** Plays `wav` into the "speaker" sink until `until` passes. */
async function playLoop(wav: string, untilMs: number): Promise<void> {
  while (Date.now() < untilMs) await run("paplay", ["-d", "test_speaker", wav]).catch(() => undefined);
}

const answersEnded = (desktop: DesktopSession) =>
  desktop.execute<number>("return document.querySelectorAll('[data-slot=answer-content][data-answer-end=true]').length;");

async function askTyped(desktop: DesktopSession, question: string): Promise<void> {
  const before = await answersEnded(desktop);
  const box = await desktop.find("//input[@placeholder='Type a question and press Enter']");
  await desktop.type(box, `${question}\uE007`);
  await waitFor("the typed question's answer", async () => (await answersEnded(desktop)) > before, 60_000);
}

/**
 * The live figures. `only` "listening": the first Start's stall and the
 * lines of a running session that listens (silence, then speech) beside the
 * bare window with the same events, no idle pages, answers, memory, pause or
 * second Start. "starts": the stalls of the two Starts only.
 */
async function liveFigures(standin: LaunchedStandin, work: string, only: "listening" | "starts" | null): Promise<void> {
  const listeningOnly = only === "listening";
  const startsOnly = only === "starts";
  console.log(`\nCPU, % of one core over ${seconds} s (host and web processes)`);
  // The baselines.
  let bareIdleCpu = NaN;
  let bareRss = NaN;
  let bareEventsCpu = NaN;
  if (!listeningOnly && !startsOnly) {
    const bareIdle = await bareProcesses([]);
    await sleep(5000);
    bareIdleCpu = await cpuLine("bare window, idle", bareIdle.procs()!);
    bareRss = rssMb(bareIdle.procs()!.host) + rssMb(bareIdle.procs()!.web);
    await stopBare(bareIdle);
  }
  if (!startsOnly) {
    const bareEvents = await bareProcesses(["--events", String(eventsPerSecond), String(eventBytes)]);
    await sleep(5000);
    bareEventsCpu = await cpuLine(`bare window, ${eventsPerSecond} audio packets/s as event scripts (2 per packet)`, bareEvents.procs()!);
    await stopBare(bareEvents);
  }

  const fields = { company: "Acme", position: "Backend Engineer", interview_type: 1, language_name: "英文" };
  const { token, recordId } = await signedInRecord(standin.url, "bench@example.com", fields);
  const desktop = await startDesktop();
  try {
    const procs = await programProcesses();
    await desktop.executeAsync<unknown>(
      "const done = arguments[arguments.length - 1];" +
        "window.__BRINDLOW_HOST__.invoke('store_auth_token', {token: arguments[0]}).then(() => done('ok'), (e) => done(String(e)));",
      token,
    );
    await desktop.execute("window.location.href = '/home'; return null;");
    await waitFor("the home page", () => desktop.execute<boolean>("return !!document.querySelector('[data-slot=home-page]');"), 30_000);
    let idleRss = { host: NaN, web: NaN };
    if (!listeningOnly && !startsOnly) {
      await sleep(8000);
      const idle = await cpuLine("program, idle on the home page", procs);
      console.log(`    above the bare window: ${pct(idle - bareIdleCpu)}  (target: within 1 % of a core)`);
      idleRss = { host: rssMb(procs.host), web: rssMb(procs.web) };
    }

    await openReadyRecord(desktop, token, recordId);
    const warmUpStall = await settleReadyPage(desktop);
    if (!listeningOnly && !startsOnly) {
      const ready = await cpuLine("program, session page before start", procs);
      console.log(`    above the bare window: ${pct(ready - bareIdleCpu)}  (target: within 1 % of a core)`);
    }

    await desktop.click(await waitFor("the system-audio mode", () => desktop.find("//*[@role='radio'][normalize-space()='Online interview on this computer']")));
    await startStallLines(desktop, "first Start (fresh profile), the microphone captured by the host", warmUpStall);
    if (!startsOnly) {
      await sleep(3000);
      // Silence first (the capture runs and its events flow, nothing is heard), then speech.
      const silent = await cpuLine("program, listening to silence", procs);
      console.log(`    ratio to the bare window with the same events: ${(silent / bareEventsCpu).toFixed(2)}x  (target: within 1.5x)`);
      const speech = join(work, "speech.wav");
      await run("espeak-ng", ["-v", "en-us", "-w", speech, "Thank you for joining us today, we will talk about your last project and the team you worked with."]);
      await sleep(3000);
      const listening = await cpuLine("program, listening to speech played into the null sink", procs, () => playLoop(speech, Date.now() + seconds * 1000));
      console.log(`    ratio to the bare window with the same events: ${(listening / bareEventsCpu).toFixed(2)}x  (target: within 1.5x)`);
      if (listeningOnly) return;

      // Ten typed questions, each answered by the stand-in's streamed Markdown.
      let streamMs = 0;
      let streamCpu = 0;
      for (let i = 1; i <= 10; i++) {
        const started = Date.now();
        const cpu = await cpuOver({ host: procs.host, web: procs.web }, 0, () => askTyped(desktop, `Question ${i}: how does a hash map handle collisions?`));
        const ms = Date.now() - started;
        streamMs += ms;
        streamCpu += (cpu.host! + cpu.web!) * ms;
      }
      console.log(`  program, while answers stream (10 answers, ${(streamMs / 1000).toFixed(1)} s): ${pct(streamCpu / streamMs)}`);

      // Memory: resident set idle (home page) and on the session page after
      // the ten answers, once it has come to rest.
      await sleep(5000);
      const after = { host: rssMb(procs.host), web: rssMb(procs.web) };
      console.log("\nresident memory (MB)");
      console.log(`  bare window, idle: ${bareRss.toFixed(0)}`);
      console.log(`  program, idle on the home page: ${(idleRss.host + idleRss.web).toFixed(0)} (host ${idleRss.host.toFixed(0)}, web ${idleRss.web.toFixed(0)})`);
      console.log(`  program, session page after ten answers: ${(after.host + after.web).toFixed(0)} (host ${after.host.toFixed(0)}, web ${after.web.toFixed(0)})`);
      console.log(`    ratio after ten answers / idle: ${((after.host + after.web) / (idleRss.host + idleRss.web)).toFixed(2)}x  (target: within 1.5x)`);

      // Paused: the capture goes on, the page shows nothing new.
      await desktop.click(await desktop.find("//button[normalize-space()='Pause']"));
      await waitFor("the pause", () => desktop.execute<boolean>("return document.querySelector('[data-slot=interview-session]').dataset.paused === 'true';"), 30_000);
      await sleep(3000);
      console.log("");
      const paused = await cpuLine("program, paused (silence)", procs);
      console.log(`    ratio to the bare window with the same events: ${(paused / bareEventsCpu).toFixed(2)}x  (target: within 1.5x)`);
    }

    // A microphone chosen in the device menu is captured by the web view
    // itself, in an audio context: a second record, started with the
    // session's microphone chosen (the media engine is warm by now).
    const chosen = await desktop.executeAsync<string>(
      "const done = arguments[arguments.length - 1];" +
        // Device ids are given once the page may capture: one short capture first.
        "navigator.mediaDevices.getUserMedia({ audio: true }).then((stream) => { stream.getTracks().forEach((t) => t.stop()); return navigator.mediaDevices.enumerateDevices(); }).then((list) => { const mic = list.find((d) => d.kind === 'audioinput' && d.deviceId && d.deviceId !== 'default');" +
        " if (!mic) return done('none'); const key = 'interviewAudioPreferences'; const prefs = JSON.parse(localStorage.getItem(key) || '{}'); prefs.microphoneDeviceId = mic.deviceId; localStorage.setItem(key, JSON.stringify(prefs)); done(mic.label); }, (e) => done(String(e)));",
    );
    const second = await createRecord(standin.url, token, fields);
    await openReadyRecord(desktop, token, second);
    console.log("");
    const chosenWarmUp = await settleReadyPage(desktop);
    if (!startsOnly) {
      // Its spare audio context is kept suspended meanwhile.
      const ready = await cpuLine("program, session page before start, a chosen microphone", procs);
      console.log(`    above the bare window: ${pct(ready - bareIdleCpu)}  (target: within 1 % of a core)`);
    }
    await startStallLines(desktop, `Start with a chosen microphone (${chosen}), captured by the web view`, chosenWarmUp);
  } finally {
    await desktop.close();
  }
}

interface Stall {
  page: number;
  host: number;
}

/**
 * Two watches of the longest stall: a 10 ms timer chain in the page (its
 * longest gap: the page's main thread stopped) and a chain of cheap host
 * calls (its longest round trip: the host's main thread, which draws the
 * window, stopped too, or the page's, which reads the answer).
 */
function watchStalls(desktop: DesktopSession): Promise<unknown> {
  return desktop.execute(
    "const w = window; const host = w.__BRINDLOW_HOST__; w.__stall = { page: 0, host: 0, last: performance.now(), on: true };" +
      "const tick = () => { const now = performance.now(); w.__stall.page = Math.max(w.__stall.page, now - w.__stall.last); w.__stall.last = now; if (w.__stall.on) setTimeout(tick, 10); };" +
      "const ping = () => { const sent = performance.now(); host.invoke('get_window_is_always_on_top', {}).catch(() => undefined).then(() => { w.__stall.host = Math.max(w.__stall.host, performance.now() - sent); if (w.__stall.on) setTimeout(ping, 10); }); };" +
      "setTimeout(tick, 10); ping(); return null;",
  );
}

function longestStall(desktop: DesktopSession): Promise<Stall> {
  return desktop.execute<Stall>("window.__stall.on = false; return { page: window.__stall.page, host: window.__stall.host };");
}

/**
 * The ready page settles first: a second after it shows, it starts the media
 * engine (and, for a microphone the web view captures, its spare audio
 * context), the moments it takes off the press of Start. Their longest
 * stall, over the page's first 8 s.
 */
async function settleReadyPage(desktop: DesktopSession): Promise<Stall> {
  await watchStalls(desktop);
  await sleep(8000);
  return longestStall(desktop);
}

/**
 * The press of Start on a settled ready page: the longest stall from the
 * press to 5 s into the session, beside the ready page's own over 5 s
 * before it (the machine's own gaps) and its warm-ups' (`warmUp`).
 */
async function startStallLines(desktop: DesktopSession, label: string, warmUp: Stall): Promise<void> {
  await watchStalls(desktop);
  await sleep(5000);
  const ready = await longestStall(desktop);
  await watchStalls(desktop);
  await desktop.click(await desktop.find("//button[normalize-space()='Start']"));
  await waitFor("the session in progress", () => desktop.execute<boolean>("return document.querySelector('[data-slot=interview-session]').dataset.status === '1';"), 30_000);
  await sleep(5000);
  const start = await longestStall(desktop);
  const ms = (v: number) => `${v.toFixed(0)} ms`;
  console.log(`  ${label}, longest stall from the press to 5 s into the session:`);
  console.log(`    page's main thread ${ms(start.page)}, host call's round trip ${ms(start.host)}; the ready page's own over 5 s: ${ms(ready.page)} / ${ms(ready.host)}  (target: no visible freeze, under 100 ms above the ready page's)`);
  console.log(`    (the ready page's first 8 s, with its warm-ups: ${ms(warmUp.page)} / ${ms(warmUp.host)})`);
}

async function main(): Promise<void> {
  console.log(`Resources of the program beside a bare WebKitGTK window, under Xvfb (${machineLoad()})`);
  const standin = await launchStandin({ port: 8002, turnstile: false });
  const work = mkdtempSync(join(tmpdir(), "brindlow-bench-"));
  try {
    // BENCH_ONLY=startup or =live runs one half; =listening only the live
    // lines of a session that listens, =starts only the stalls of the Starts.
    const only = process.env.BENCH_ONLY;
    if (only !== "live" && only !== "listening" && only !== "starts") await startupFigures();
    if (only !== "startup") await liveFigures(standin, work, only === "listening" || only === "starts" ? only : null);
  } finally {
    await standin.close();
    rmSync(work, { recursive: true, force: true });
  }
  console.log(`\n(${machineLoad()} at the end)`);
}

main().catch((error) => {
  console.log(`(resource benchmark did not finish: ${error instanceof Error ? error.stack ?? error.message : String(error)})`);
});
