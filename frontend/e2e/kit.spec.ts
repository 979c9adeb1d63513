/**
 * The interface kit in Chromium: its dialog is a bottom sheet on a narrow
 * window and a centred card on a wide one, with touch-sized buttons on the
 * narrow one. The page under test is the kit harness (e2e/kit-harness),
 * built into a temporary folder and served by this test.
 */
import { expect, test, type Page } from "@playwright/test";
import { serveFolder, type ServedFolder } from "./harness-build";
import { buildKitHarness } from "./kit-harness/build";

// One worker builds the page once; a failed test does not stop the others.
test.describe.configure({ mode: "default" });

let served: ServedFolder | undefined;

test.beforeAll(async () => {
  served = await serveFolder(await buildKitHarness());
});

test.afterAll(async () => {
  await served?.close();
});

async function openDetails(page: Page) {
  await page.goto(served!.url);
  await expect(page).toHaveTitle("ready");
  await page.getByTestId("kit-card").getByRole("button", { name: "Details" }).click();
  const dialog = page.getByRole("dialog");
  await expect(dialog).toBeVisible();
  // Wait until the opening animation has finished.
  await expect.poll(() => dialog.evaluate((el) => el.getAnimations().length)).toBe(0);
  return dialog;
}

test("the kit renders its controls", async ({ page }) => {
  const errors: string[] = [];
  page.on("pageerror", (error) => errors.push(error.message));
  page.on("response", (response) => response.status() >= 400 && !response.url().endsWith("/favicon.ico") && errors.push(`HTTP ${response.status()}: ${response.url()}`));
  await page.goto(served!.url);
  await expect(page).toHaveTitle("ready");
  const kit = page.getByTestId("kit-card");
  await expect(kit.getByRole("slider")).toHaveCount(1);
  await expect(kit.getByRole("progressbar")).toBeVisible();
  await expect(kit.getByRole("button", { name: "Delete" })).toBeVisible();
  expect(errors).toEqual([]);
});

test("on a 400 px wide window the dialog is a bottom sheet within the visible height", async ({ page }) => {
  await page.setViewportSize({ width: 400, height: 700 });
  const dialog = await openDetails(page);
  const box = (await dialog.boundingBox())!;
  expect(box.x).toBe(0);
  expect(box.width).toBe(400);
  expect(box.y + box.height).toBeCloseTo(700, 0);
  expect(box.height).toBeLessThanOrEqual(700 - 12);
  const radius = await dialog.evaluate((el) => getComputedStyle(el).borderTopLeftRadius);
  expect(radius).toBe("28px");
  for (const name of ["Cancel", "Save", "Close"]) {
    const button = (await dialog.getByRole("button", { name, exact: true }).boundingBox())!;
    expect(button.height, name).toBe(44);
  }
  // The footer stacks its buttons in reverse order: the last one on top.
  const cancel = (await dialog.getByRole("button", { name: "Cancel" }).boundingBox())!;
  const save = (await dialog.getByRole("button", { name: "Save" }).boundingBox())!;
  expect(save.y).toBeLessThan(cancel.y);
});

test("on a wide window the dialog is a centred card with compact buttons", async ({ page }) => {
  await page.setViewportSize({ width: 1280, height: 900 });
  const dialog = await openDetails(page);
  const box = (await dialog.boundingBox())!;
  expect(box.width).toBeLessThanOrEqual(512);
  expect(box.x + box.width / 2).toBeCloseTo(640, 0);
  expect(box.y + box.height / 2).toBeCloseTo(450, 0);
  const cancel = (await dialog.getByRole("button", { name: "Cancel" }).boundingBox())!;
  const save = (await dialog.getByRole("button", { name: "Save" }).boundingBox())!;
  expect(cancel.height).toBe(36);
  expect(save.y).toBe(cancel.y);
  expect(save.x).toBeGreaterThan(cancel.x);
});
