import { createHash } from "node:crypto";
import { expect, test } from "@playwright/test";
import { standin, standinUrl } from "./standin";

const wide = { width: 1280, height: 900 };
const phone = { width: 390, height: 844 };

test.beforeEach(async () => {
  await standin.setLatestRelease({ variant: "valid", version: "1.3.0", notes: "Faster answers.\nA second screen.", pub_date: "2026-11-20T12:00:00Z" });
});

for (const [name, viewport] of [["a wide screen", wide], ["a phone", phone]] as const) {
  test.describe(`the download page on ${name}`, () => {
    test.use({ viewport });

    test("offers the stand-in's installers, opened without opener", async ({ page, request }) => {
      await page.goto("/client-download");
      const release = page.locator("[data-slot=client-download-release]");
      await expect(release.getByText("Brindlow 1.3.0")).toBeVisible();
      await expect(release.getByText("Released November 20, 2026")).toBeVisible();
      await expect(release.locator("[data-slot=client-download-notes]")).toHaveText("Faster answers.\nA second screen.");
      const manifest = await (await request.get(`${standinUrl}/releases/latest.json`)).json();
      for (const [label, platform] of [["Download for Windows", "windows-x86_64"], ["Download for macOS", "darwin-universal"]] as const) {
        const link = release.getByRole("link", { name: label });
        await expect(link).toHaveAttribute("href", manifest.platforms[platform].url);
        await expect(link).toHaveAttribute("target", "_blank");
        await expect(link).toHaveAttribute("rel", /noopener/);
        const installer = await request.get((await link.getAttribute("href"))!);
        expect(createHash("sha256").update(await installer.body()).digest("hex")).toBe(manifest.platforms[platform].sha256);
      }
      await expect(page.getByText("Why the desktop client")).toBeVisible();
      await expect(page.getByText("Installation", { exact: true })).toBeVisible();
    });
  });
}

test.describe("the download page", () => {
  test.use({ viewport: wide });

  test("with macOS only it shows the macOS button and says there is no Windows version", async ({ page }) => {
    await standin.setLatestRelease({ variant: "mac-only" });
    await page.goto("/client-download");
    await expect(page.getByRole("link", { name: "Download for macOS" })).toBeVisible();
    await expect(page.getByText("No Windows version is available yet.")).toBeVisible();
  });

  const refused: [string, string][] = [
    ["two-number-version", "Invalid release manifest"],
    ["bad-date", "Invalid release manifest"],
    ["upper-case-digest", "Invalid download artifact"],
    ["zero-size", "Invalid download artifact"],
    ["other-host", "Invalid download artifact"],
    ["other-version-folder", "Invalid download artifact"],
    ["climbing-path", "Invalid download artifact"],
    ["query", "Invalid download artifact"],
    ["msi-installer", "Invalid download artifact"],
    ["one-bad-platform", "Invalid download artifact"],
    ["no-known-platforms", "No downloads available"],
    ["missing", "The download information could not be fetched. Please try again later."],
    ["not-json", "is not valid JSON"],
  ];
  for (const [variant, message] of refused) {
    test(`a manifest of the ${variant} kind shows a clear error and no installer`, async ({ page }) => {
      await standin.setLatestRelease({ variant });
      await page.goto("/client-download");
      const alert = page.locator("[data-slot=client-download-error]");
      await expect(alert).toContainText("Could not load the downloads");
      await expect(alert).toContainText(message);
      await expect(page.getByRole("link", { name: /^Download for/ })).toHaveCount(0);
    });
  }

  test("a network failure shows the browser's own message", async ({ page }) => {
    await page.route("**/releases/latest.json", (route) => route.abort("connectionrefused"));
    await page.goto("/client-download");
    const alert = page.locator("[data-slot=client-download-error]");
    await expect(alert).toContainText("Could not load the downloads");
    await expect(alert).toContainText("Failed to fetch");
    await expect(page.getByRole("link", { name: /^Download for/ })).toHaveCount(0);
  });

  test("the support dialog shows the address and the support chat's code", async ({ page }) => {
    await page.goto("/client-download");
    await page.locator("[data-slot=app-content]").getByRole("button", { name: "Contact support" }).click();
    const dialog = page.locator("[data-slot=contact-support-dialog]");
    await expect(dialog.getByRole("link", { name: /support@brindlow\.app/ })).toHaveAttribute("href", "mailto:support@brindlow.app");
    const code = dialog.getByRole("img", { name: "Support chat QR code" });
    await expect.poll(() => code.evaluate((image: HTMLImageElement) => image.complete && image.naturalWidth)).toBe(330);
  });
});
