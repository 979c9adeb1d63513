import { defineConfig } from "@playwright/test";

const port = Number(process.env.E2E_PORT ?? 4173);

/**
 * Browser end-to-end tests: Debian's Chromium against the built front end
 * (frontend/dist, served by e2e/serve-dist.mjs). Run `npm run build` first.
 */
export default defineConfig({
  testDir: ".",
  testMatch: "*.spec.ts",
  outputDir: "results",
  fullyParallel: true,
  forbidOnly: !!process.env.CI,
  retries: 0,
  // Generous bounds: CI machines may be busy building the native host at the same time.
  timeout: 60_000,
  expect: { timeout: 15_000 },
  workers: process.env.CI ? 2 : undefined,
  reporter: [["list"]],
  use: {
    baseURL: `http://127.0.0.1:${port}`,
    locale: "en-US",
    trace: "retain-on-failure",
    launchOptions: {
      executablePath: process.env.CHROMIUM_PATH ?? "/usr/bin/chromium",
      args: [
        "--headless=new",
        "--no-sandbox",
        "--disable-gpu",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--no-first-run",
        // Lets a test open the built page under a name that is not a local host.
        "--host-resolver-rules=MAP remote.brindlow.test 127.0.0.1",
      ],
    },
  },
  webServer: {
    command: "node serve-dist.mjs",
    url: `http://127.0.0.1:${port}/`,
    reuseExistingServer: false,
    timeout: 20_000,
    env: { E2E_PORT: String(port) },
  },
});
