import { expect, test, type Page } from "@playwright/test";
import { readQrCode } from "./qr-code";
import { signInPage, standin, standinUrl } from "./standin";

const wide = { width: 1280, height: 900 };
const phone = { width: 390, height: 844 };

/** The query of every record-list request this user's session made. */
async function listQueries(token: string): Promise<Record<string, string>[]> {
  return (await standin.requests("/copilot/record", "GET"))
    .filter((r) => r.headers["jwt-token"] === token)
    .map((r) => (r as unknown as { query: Record<string, string> }).query ?? {});
}

async function signIn(page: Page, name: string) {
  return signInPage(page, name);
}

test.describe("the record list on a wide screen", () => {
  test.use({ viewport: wide });

  test("pages, searches, filters, sorts and deletes interviews", async ({ page }) => {
    const session = await signIn(page, "records-wide");
    await standin.seedRecords(session.token, 23, { prefix: "Acme", statuses: [2, 1, 3, 4] });
    await standin.seedRecords(session.token, 2, { prefix: "Quiz", type: 2 });
    await page.goto("/copilot");

    const list = page.locator("[data-slot=record-list]");
    const rows = list.locator("[data-slot=record-row]");
    const total = list.locator("[data-slot=record-total]");
    await expect(rows).toHaveCount(10);
    await expect(total).toHaveText("Total 23 records");
    await expect(rows.first()).toContainText("Acme 023");
    // Finished records have no sync button; the others have one.
    await expect(rows.filter({ hasText: "Acme 021" }).getByRole("button", { name: "Sync" })).toHaveCount(0);
    await expect(rows.filter({ hasText: "Acme 022" }).getByRole("button", { name: "Continue" })).toBeVisible();
    await expect(rows.filter({ hasText: "Acme 022" }).getByRole("button", { name: "Sync" })).toBeVisible();
    await expect(rows.filter({ hasText: "Acme 023" }).getByRole("button", { name: "Enter" })).toBeVisible();
    // A paused record can be continued and followed.
    await expect(rows.filter({ hasText: "Acme 020" }).locator("[data-slot=record-status]")).toHaveText("Paused");
    await expect(rows.filter({ hasText: "Acme 020" }).getByRole("button", { name: "Continue" })).toBeVisible();
    await expect(rows.filter({ hasText: "Acme 020" }).getByRole("button", { name: "Sync" })).toBeVisible();
    expect((await listQueries(session.token)).every((q) => q.type === "1" && q.size === "10")).toBe(true);

    await list.getByRole("button", { name: "3", exact: true }).click();
    await expect(rows).toHaveCount(3);
    await expect(rows.last()).toContainText("Acme 001");

    // Search: one request with the trimmed keyword, back on page 1.
    await list.getByRole("searchbox", { name: "Search records" }).fill("  acme 01 ");
    await expect(total).toHaveText("Total 10 records");
    const searched = (await listQueries(session.token)).filter((q) => q.keyword !== undefined);
    expect(searched.map((q) => [q.keyword, q.page])).toEqual([["acme 01", "1"]]);

    // Status filter and sort.
    await list.getByRole("searchbox", { name: "Search records" }).fill("");
    await list.getByRole("group", { name: "Filter by status" }).getByRole("button", { name: "In progress" }).click();
    await expect(total).toHaveText("Total 6 records");
    await expect(rows.first()).toContainText("Acme 022");
    await list.getByRole("button", { name: "Sort by start time" }).click();
    await expect(list.getByRole("button", { name: "Sort by start time" })).toHaveText("Oldest first");
    await expect(rows.first()).toContainText("Acme 002");
    const last = (await listQueries(session.token)).at(-1)!;
    expect([last.status, last.sort_order, last.page]).toEqual(["1", "asc", "1"]);

    // A filter that matches nothing offers to clear it.
    await list.getByRole("searchbox", { name: "Search records" }).fill("no such company");
    await expect(list.getByText("No matching records")).toBeVisible();
    await list.getByRole("button", { name: "Clear filters" }).click();
    await expect(total).toHaveText("Total 23 records");
    await list.getByRole("button", { name: "Sort by start time" }).click();
    await expect(rows.first()).toContainText("Acme 023");

    // Delete: confirmed, then the list is asked again and shows one less.
    await rows.filter({ hasText: "Acme 023" }).getByRole("button", { name: "Delete" }).click();
    const dialog = page.getByRole("alertdialog", { name: "Delete this interview record?" });
    await dialog.getByRole("button", { name: "Confirm Delete" }).click();
    await expect(dialog).toBeHidden();
    await expect(page.getByText("Record deleted")).toBeVisible();
    await expect(total).toHaveText("Total 22 records");
    await expect(rows.filter({ hasText: "Acme 023" })).toHaveCount(0);

    // The assessment tab lists the written tests, and opens one as a written test.
    await page.getByRole("tab", { name: "Assessment" }).click();
    await expect(page).toHaveURL(/tab=written/);
    await expect(list.locator("[data-slot=record-total]")).toHaveText("2 assessments in total");
    await rows.first().click();
    await expect(page).toHaveURL(/\/interview\/\d+\?source=written-test$/);
  });

  test("deleting the only record of the last page moves to the page before, and a failed delete keeps the dialog", async ({ page }) => {
    const session = await signIn(page, "records-last-page");
    await standin.seedRecords(session.token, 21, { prefix: "Beta" });
    await page.goto("/copilot?tab=interview");
    const list = page.locator("[data-slot=record-list]");
    const rows = list.locator("[data-slot=record-row]");
    await list.getByRole("button", { name: "3", exact: true }).click();
    await expect(rows).toHaveCount(1);

    await standin.queueReply({ path: "/copilot/delete", method: "POST", status: 500, body: { code: 4242, message: "Database unavailable" } });
    await rows.first().getByRole("button", { name: "Delete" }).click();
    const dialog = page.getByRole("alertdialog");
    await dialog.getByRole("button", { name: "Confirm Delete" }).click();
    await expect(page.getByText("Database unavailable")).toBeVisible();
    await expect(dialog).toBeVisible();
    await dialog.getByRole("button", { name: "Confirm Delete" }).click();
    await expect(dialog).toBeHidden();
    await expect(list.locator("[data-slot=record-total]")).toHaveText("Total 20 records");
    await expect(rows).toHaveCount(10);
    await expect(list.getByRole("button", { name: "2", exact: true })).toHaveAttribute("aria-current", "page");
  });

  test("a failed first request offers a retry", async ({ page }) => {
    await signIn(page, "records-error");
    await standin.queueReply({ path: "/copilot/record", method: "GET", status: 500, body: { code: 4242, message: "List unavailable" } });
    await page.goto("/copilot");
    const list = page.locator("[data-slot=record-list]");
    await expect(list.getByText("Could not load the records")).toBeVisible();
    await expect(list.getByText("List unavailable")).toBeVisible();
    await list.getByRole("button", { name: "Retry" }).click();
    await expect(list.getByText("No interview records yet")).toBeVisible();
  });

  test("the sync button of a running record shows its viewer link as a QR code, copies it and opens it in a new window", async ({ page, context }) => {
    const session = await signIn(page, "records-sync");
    const [, runningId] = (await standin.seedRecords(session.token, 2, { prefix: "Live", statuses: [3, 1] })).ids;
    await context.grantPermissions(["clipboard-read", "clipboard-write"]);
    await page.goto("/copilot");
    const rows = page.locator("[data-slot=record-row]");
    await rows.filter({ hasText: "Live 002" }).getByRole("button", { name: "Sync" }).click();

    const dialog = page.getByRole("dialog", { name: "Follow on another device" });
    const address = dialog.locator("[data-slot=record-sync-url]");
    await expect(address).toHaveText(new RegExp(`^${standinUrl}/sync/${runningId}\\?token=\\w+$`));
    const link = (await address.textContent())!;
    // The code on the white square is the same link.
    const square = dialog.locator("[data-slot=record-sync-qr]").locator("..");
    expect((await readQrCode(page, await square.screenshot())).text).toBe(link);

    await dialog.getByRole("button", { name: "Copy link" }).click();
    await expect(page.getByText("Link copied")).toBeVisible();
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(link);

    // A new window that knows neither this page nor where it came from.
    const opened = context.waitForEvent("page");
    await dialog.getByRole("button", { name: "Open link" }).click();
    const viewer = await opened;
    await expect(viewer).toHaveURL(link);
    expect(await viewer.evaluate(() => [window.opener === null, document.referrer])).toEqual([true, ""]);
    await viewer.close();
  });

  test("a sync link the service refuses is reported and the dialog closes", async ({ page }) => {
    const session = await signIn(page, "records-sync-failed");
    await standin.seedRecords(session.token, 1, { prefix: "Live", statuses: [1] });
    await page.goto("/copilot");
    await standin.queueReply({ path: "/login/generate_short_token", method: "GET", status: 500, body: { code: 4242, message: "Tokens unavailable" } });
    await page.locator("[data-slot=record-row]").getByRole("button", { name: "Sync" }).click();
    await expect(page.getByText("Could not create the sync link. Please try again.")).toBeVisible();
    await expect(page.getByRole("dialog", { name: "Follow on another device" })).toBeHidden();
  });

  test("the plain pages ask for their own kind", async ({ page }) => {
    const session = await signIn(page, "records-plain");
    await standin.seedRecords(session.token, 3, { prefix: "Gamma" });
    await standin.seedRecords(session.token, 1, { prefix: "Delta", type: 2 });
    await page.goto("/interview");
    await expect(page.locator("[data-slot=record-row]")).toHaveCount(3);
    await page.goto("/written-test");
    await expect(page.locator("[data-slot=record-row]")).toHaveCount(1);
    await expect(page.locator("[data-slot=record-row]")).toContainText("Delta 001");
    expect([...new Set((await listQueries(session.token)).map((q) => q.type))]).toEqual(["1", "2"]);
    await page.locator("[data-slot=record-row]").getByRole("button", { name: "Delete" }).click();
    await page.getByRole("alertdialog", { name: "Delete this interview record?" }).getByRole("button", { name: "Confirm Delete" }).click();
    await expect(page.getByText("No assessment records yet")).toBeVisible();
  });
});

test.describe("the record list on a phone", () => {
  test.use({ viewport: phone });

  test("the records show as cards and open the session page", async ({ page }) => {
    const session = await signIn(page, "records-phone");
    await standin.seedRecords(session.token, 12, { prefix: "Omega", statuses: [2, 4] });
    // The landing explains the modes on a phone; its record link leads to the list.
    await page.goto("/copilot");
    await expect(page.locator("[data-slot=copilot-mode-card]")).toHaveCount(2);
    await page.getByRole("button", { name: /Interview records/ }).click();
    await expect(page).toHaveURL(/\/interview$/);
    const cards = page.locator("[data-slot=record-card]");
    await expect(cards).toHaveCount(10);
    await expect(cards.first()).toContainText("Omega 012");
    // A reload keeps the dialog's modal route but not the record it was about: the dialog closes at once.
    await cards.first().getByRole("button", { name: "Delete" }).click();
    await expect(page.getByRole("alertdialog")).toBeVisible();
    const modal = () => page.evaluate(() => (history.state?.usr as { modal?: string } | null | undefined)?.modal ?? "");
    expect(await modal()).toBe("/delete-interview");
    await page.reload();
    await expect.poll(modal).toBe("");
    await expect(cards).toHaveCount(10);
    await expect(page.getByRole("alertdialog")).toHaveCount(0);

    await cards.first().getByRole("button", { name: "Delete" }).click();
    await page.getByRole("alertdialog").getByRole("button", { name: "Confirm Delete" }).click();
    await expect(cards.first()).toContainText("Omega 011");
    await cards.first().click();
    await expect(page).toHaveURL(/\/interview\/\d+$/);
  });
});
