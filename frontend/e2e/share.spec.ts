import { readFile } from "node:fs/promises";
import { expect, test, type Page } from "@playwright/test";
import { readQrCode } from "./qr-code";
import { signInPage, signInThroughDialog, standin, standinUrl } from "./standin";

const wide = { width: 1280, height: 900 };
const phone = { width: 390, height: 844 };

/** Downloads the poster and reads the QR code on it. */
async function posterCode(page: Page): Promise<{ fileName: string; width: number; height: number; text: string | undefined }> {
  const download = page.waitForEvent("download");
  await page.getByRole("button", { name: "Download poster" }).click();
  const file = await download;
  await expect(page.getByText("Poster created").first()).toBeVisible();
  const png = await readFile((await file.path())!);
  expect(png.subarray(0, 8).toString("hex")).toBe("89504e470d0a1a0a");
  return { fileName: file.suggestedFilename(), ...(await readQrCode(page, png)) };
}

for (const [name, viewport] of [["a wide screen", wide], ["a phone", phone]] as const) {
  test.describe(`the share page on ${name}`, () => {
    test.use({ viewport });

    test("the poster downloads as a PNG whose QR code is the referral link", async ({ page }) => {
      const session = await signInPage(page, `share-${viewport.width}`);
      await page.goto("/share");
      const link = `${standinUrl}/home?ref=BW${session.user_id}`;
      await expect(page.locator("[data-slot=share-link-text]")).toHaveText(link);
      await expect(page.locator("[data-slot=share-text-content]")).toContainText(link);
      const poster = await posterCode(page);
      expect(poster.fileName).toBe("brindlow-share-poster.png");
      expect(poster.width).toBe(640);
      expect(poster.text).toBe(link);
    });
  });
}

test.describe("the share page", () => {
  test.use({ viewport: wide });

  test("without a code from the service the link carries the user id, and it is copied", async ({ page, context }) => {
    const session = await signInPage(page, "share-no-code");
    await standin.setReferralCode(session.token, "");
    await context.grantPermissions(["clipboard-read", "clipboard-write"]);
    await page.goto("/share");
    const link = `${standinUrl}/home?ref=${session.user_id}`;
    await expect(page.locator("[data-slot=share-link-text]")).toHaveText(link);
    await page.getByRole("button", { name: "Copy link" }).click();
    await expect(page.getByText("Link copied")).toBeVisible();
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(link);
    await page.getByRole("button", { name: "Copy text" }).click();
    await expect(page.getByText("Share text copied")).toBeVisible();
    expect(await page.evaluate(() => navigator.clipboard.readText())).toContain(link);
    expect((await posterCode(page)).text).toBe(link);
  });

  for (const [what, code] of [
    ["far too long for a QR code", "A".repeat(3000)],
    ["not in a referral code's form", "bad code/../x"],
  ] as const) {
    test(`a code from the service ${what} is refused: the page shows a message, no link and no poster`, async ({ page }) => {
      const errors: string[] = [];
      page.on("pageerror", (error) => errors.push(String(error)));
      const session = await signInPage(page, `share-bad-code-${code.length}`);
      await standin.setReferralCode(session.token, code, { anyForm: true });
      await page.goto("/share");
      await expect(page.locator("[data-slot=share-link-unavailable]")).toHaveText(
        "Your referral link is not available right now. Please try again later or contact support.",
      );
      await expect(page.locator("[data-slot=share-page]")).toBeVisible();
      await expect(page.locator("[data-slot=share-link-text]")).toHaveCount(0);
      await expect(page.locator("[data-slot=share-poster]")).toHaveCount(0);
      await expect(page.locator("canvas[aria-hidden=true]")).toHaveCount(0);
      expect(errors).toEqual([]);
    });
  }

  test("a refused clipboard shows the copy failure in both languages", async ({ page }) => {
    await signInPage(page, "share-copy-failed");
    await page.addInitScript(() => {
      Object.defineProperty(navigator, "clipboard", { value: { writeText: () => Promise.reject(new Error("denied")) } });
      document.execCommand = () => false;
    });
    await page.goto("/share");
    await page.getByRole("button", { name: "Copy link" }).click();
    await expect(page.getByText("Copy failed. Please try again.")).toBeVisible();
    await page.evaluate(() => localStorage.setItem("brindlow_ui_language", "zh"));
    await page.reload();
    await page.getByRole("button", { name: "复制链接" }).click();
    await expect(page.getByText("复制失败，请重试")).toBeVisible();
  });

  test("a guest is asked to sign in", async ({ page }) => {
    await page.goto("/share");
    await expect(page.locator("[data-slot=sign-in-required-state]")).toBeVisible();
    await expect(page.locator("[data-slot=share-poster]")).toHaveCount(0);
  });
});

test.describe("an incoming referral link", () => {
  test.use({ viewport: phone });

  test("is captured once per browser session: the first valid code is sent at sign-up", async ({ page }) => {
    const first = `first_${Date.now().toString(36)}`;
    await page.goto("/home?ref=bad.code");
    await page.goto(`/home?ref=${"x".repeat(65)}`);
    await page.goto("/home?ref=per%25cent");
    await page.goto(`/home?ref=${first}`);
    await page.goto("/home?ref=second-code");
    expect(await page.evaluate(() => sessionStorage.getItem("brindlow.referral"))).toBe(first);

    await page.goto("/share");
    await page.locator("[data-slot=sign-in-required-state]").getByRole("button", { name: "Sign in" }).click();
    const email = await signInThroughDialog(page, "referred");
    await expect(page.locator("[data-slot=share-link-text]")).toBeVisible();
    expect((await standin.users()).find((u) => u.email === email)?.inviter).toBe(first);
  });
});
