import { defineConfig } from "@playwright/test";
import { scaled } from "../../tests/support/timeout-scale.ts";
import { chromiumArgs, chromiumPath } from "../../tests/support/chromium.ts";
import { standinPort } from "./standin";

const port = Number(process.env.E2E_PORT ?? 4173);

/**
 * The shared stand-in's tests in two groups. Those that change what every
 * user of the stand-in meets (queued replies, a reset, the bot check, the
 * latest release, guide timing, counts of every user's requests) run one at a
 * time. Those that only create and read their own user's data run side by
 * side, in a second run after the first (`e2e/run`), so no reset or queued
 * reply of the first group can reach them.
 */
const standinOneAtATime = ["auth.spec.ts", "knowledge.spec.ts", "hotwords.spec.ts", "translation.spec.ts", "sync.spec.ts", "records.spec.ts", "resumes.spec.ts", "client-download.spec.ts"];
const standinSideBySide = ["shell.spec.ts", "start-position.spec.ts", "home.spec.ts", "share.spec.ts", "idle.spec.ts", "texts.spec.ts"];

/**
 * Which projects this run has: E2E_STAGE=1 all but the side-by-side stand-in
 * group, E2E_STAGE=2 only that group, unset every project (a run of one
 * project or spec).
 */
const stage = process.env.E2E_STAGE ?? "";
const sideBySideProject = "stand-in-side-by-side";
const inStage = (project: { name: string }) => stage === "" || (stage === "2") === (project.name === sideBySideProject);

/**
 * Browser end-to-end tests: Debian's Chromium against the built front end
 * (frontend/dist, served by e2e/serve-dist.mjs). Run `npm run build` first.
 */
export default defineConfig({
  testDir: ".",
  testMatch: "*.spec.ts",
  projects: [
    { name: "browser", testMatch: ["app.spec.ts", "settings.spec.ts"] },
    { name: "stand-in", testMatch: standinOneAtATime, workers: 1 },
    { name: sideBySideProject, testMatch: standinSideBySide },
    // Capture and recognition: builds its own test page and runs its own stand-in on a free port.
    { name: "speech", testMatch: "speech.spec.ts" },
    // Read aloud into the sound server: builds its own test page and runs its own stand-in on a free port.
    { name: "read-aloud", testMatch: "read-aloud.spec.ts" },
    // The answer renderer and the interface kit: each builds and serves its own test page.
    { name: "markdown", testMatch: "markdown.spec.ts" },
    { name: "kit", testMatch: "kit.spec.ts" },
    // The live session page: its own stand-in and its own build for that stand-in's address.
    { name: "session", testMatch: "session.spec.ts" },
    // The mock interview: its own stand-in and build, a fake microphone, and the speaker's monitor.
    { name: "mock-interview", testMatch: "mock-interview.spec.ts" },
  ].filter(inStage),
  // Each of the two runs keeps its own failures' traces (a run empties its folder first).
  outputDir: stage === "" ? "results" : `results-${stage}`,
  fullyParallel: true,
  forbidOnly: !!process.env.CI,
  // One more attempt for a failed test, so one stall of a busy machine does
  // not fail the run; a test that passes only then is named at the end
  // ("RETRIED:" lines) as a fault to mend, never hidden.
  retries: 1,
  // Generous bounds that grow on slow machines (BRINDLOW_TIMEOUT_SCALE): they
  // catch hangs; CI machines may be busy building the native host meanwhile.
  timeout: scaled(180_000),
  expect: { timeout: scaled(15_000) },
  workers: process.env.CI ? 2 : undefined,
  reporter: [["list"], ["./retry-reporter.ts"]],
  use: {
    baseURL: `http://127.0.0.1:${port}`,
    locale: "en-US",
    // A trace of every test's first attempt cost about a quarter of the
    // suite's CPU (screenshots and DOM snapshots of each step); a failed
    // test's second attempt records one, kept when that attempt fails too.
    trace: "on-first-retry",
    // A click or fill whose element never comes fails after this, naming the
    // element, instead of waiting out the whole test's time-out.
    actionTimeout: scaled(60_000),
    launchOptions: {
      executablePath: chromiumPath,
      args: [
        ...chromiumArgs,
        // Lets a test open the built page under a name that is not a local host.
        "--host-resolver-rules=MAP remote.brindlow.test 127.0.0.1",
      ],
    },
  },
  webServer: [
    {
      command: "node serve-dist.mjs",
      url: `http://127.0.0.1:${port}/`,
      reuseExistingServer: false,
      timeout: scaled(30_000),
      env: { E2E_PORT: String(port), ...(process.env.E2E_DIST ? { E2E_DIST: process.env.E2E_DIST } : {}) },
    },
    {
      // The real stand-in service, at the address the build was made for; the
      // run fails if something else already holds that port.
      command: `npm --prefix ../../standin start -- --port ${standinPort} --origin http://127.0.0.1:${port} --quiet`,
      url: `http://127.0.0.1:${standinPort}/__control/health`,
      reuseExistingServer: false,
      timeout: scaled(30_000),
    },
  ],
});
