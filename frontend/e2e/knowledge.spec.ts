import type { Page } from "@playwright/test";
import { expect, test } from "./fixtures";
import { writeDocx } from "../../standin/src/office-files";
import { readFile } from "node:fs/promises";
import { control, standin, standinUrl } from "./standin";
import { scaled } from "../../tests/support/timeout-scale.ts";

const phone = { width: 390, height: 844 };

// A test's queued replies (failing task polls, say) never reach the tests after it.
test.afterEach(() => standin.clearReplies());

async function createGroupInDialog(page: Page, name: string, type: "Q&A pairs" | "Documents") {
  await page.goto("/knowledge");
  await page.getByRole("button", { name: "New Knowledge Group" }).first().click();
  const dialog = page.getByRole("dialog", { name: "New Knowledge Group" });
  await dialog.getByLabel("Name").fill(name);
  await dialog.getByRole("radio", { name: new RegExp(type) }).click();
  await dialog.getByRole("button", { name: "Create" }).click();
  await expect(page).toHaveURL(/\/knowledge\/\d+$/);
  await expect(page.getByRole("heading", { name })).toBeVisible();
}

test("a Q&A group: create it, add, edit, search and delete pairs", async ({ signedInPage: page }) => {
  await createGroupInDialog(page, "Backend prep", "Q&A pairs");

  for (const [question, answer] of [["What is Kafka?", "A distributed log."], ["What is Redis?", "An in-memory store."]]) {
    await page.getByRole("button", { name: "Add Q&A pair" }).first().click();
    const dialog = page.getByRole("dialog", { name: "Add Q&A pair" });
    await dialog.getByLabel("Question").fill(question!);
    await dialog.getByLabel("Answer").fill(answer!);
    await dialog.getByRole("button", { name: "Save" }).click();
    await expect(dialog).toBeHidden();
  }
  const items = page.getByRole("list", { name: "Items" }).locator("[data-slot=knowledge-item]");
  await expect(items).toHaveCount(2);
  await expect(page.locator("[data-slot=knowledge-capacity]")).toHaveText("2 / 80 items");

  // Edit in place.
  const kafka = items.filter({ hasText: "What is Kafka?" });
  await kafka.getByRole("button", { name: "Edit" }).click();
  await kafka.getByLabel("Answer").fill("An ordered, replicated log.");
  await kafka.getByRole("button", { name: "Save" }).click();
  await expect(items.filter({ hasText: "An ordered, replicated log." })).toHaveCount(1);

  // Search goes to the service as the keyword.
  await page.getByRole("searchbox", { name: "Search this group" }).fill("redis");
  await expect(items).toHaveCount(1);
  await expect(items.first()).toContainText("What is Redis?");
  const searched = await standin.requests("/knowledge/qa/list", "GET");
  expect(searched.some((r) => (r as unknown as { query: Record<string, string> }).query?.keyword === "redis")).toBe(true);
  await page.getByRole("searchbox", { name: "Search this group" }).fill("nothing like this");
  await expect(page.getByText("No Q&A pairs match your search")).toBeVisible();
  await page.getByRole("searchbox", { name: "Search this group" }).fill("");
  await expect(items).toHaveCount(2);

  await items.filter({ hasText: "What is Redis?" }).getByRole("button", { name: "Delete" }).click();
  await page.getByRole("alertdialog").getByRole("button", { name: "Delete" }).click();
  await expect(items).toHaveCount(1);
  await expect(page.locator("[data-slot=knowledge-capacity]")).toHaveText("1 / 80 items");

  // The list shows the group with its count.
  await page.goto("/knowledge");
  const card = page.locator("[data-slot=knowledge-group-card]", { hasText: "Backend prep" });
  await expect(card.locator("[data-slot=knowledge-item-count]")).toHaveText("1 pairs");
});

test.describe("on a phone", () => {
  test.use({ viewport: phone });

  test("a document group made on the create page imports a .docx as a background task", async ({ signedInPage: page }) => {
    await standin.knowledgeImport({ stepMs: 100 });
    await page.goto("/knowledge");
    await page.getByRole("button", { name: "New Knowledge Group" }).first().click();
    await expect(page).toHaveURL(/\/knowledge\/create\?hideBottomTab=true$/);
    await page.getByLabel("Name").fill("Design docs");
    await page.getByRole("radio", { name: /Documents/ }).click();
    await page.getByRole("button", { name: "Create" }).click();
    await expect(page).toHaveURL(/\/knowledge\/\d+\?hideBottomTab=true$/);

    await page.getByRole("button", { name: "Import" }).first().click();
    const dialog = page.getByRole("dialog", { name: "Import documents" });
    const paragraphs = ["Kafka keeps ordered logs per partition.", "x".repeat(390), "Consumers track their offsets."];
    await dialog.getByLabel("Choose a file").setInputFiles({ name: "design.docx", mimeType: "application/octet-stream", buffer: writeDocx(paragraphs) });
    await expect(dialog.locator("[data-slot=knowledge-import-file]")).toContainText("design.docx");
    await dialog.getByRole("button", { name: "Parse preview" }).click();
    await expect(dialog.locator("[data-slot=knowledge-import-item]")).toHaveCount(3);
    await expect(dialog.getByText("Room for 80 more items")).toBeVisible();
    await dialog.getByRole("button", { name: "Import", exact: true }).click();
    await expect(dialog.locator("[data-slot=knowledge-import-task]")).toBeVisible();
    // While it runs the dialog stays; when it finishes it closes and the list shows the pieces.
    await expect(dialog).toBeHidden({ timeout: scaled(30_000) });
    await expect(page.locator("[data-slot=knowledge-item]")).toHaveCount(3);
    const upload = (await standin.requests("/knowledge/import/preview", "POST"))[0]!;
    expect(upload.headers["content-type"]).toMatch(/^multipart\/form-data; boundary=/);
  });
});

test("more than 100 groups are all listed; an unknown group says it is not found", async ({ page, signedIn: session }) => {
  await standin.seedKnowledgeGroups(session.token, 101, "Seed");
  await page.goto("/knowledge");
  await page.getByRole("combobox", { name: "Sort by" }).click();
  await page.getByRole("option", { name: "Name" }).click();
  await expect(page.locator("[data-slot=knowledge-group-card]")).toHaveCount(101);
  await page.getByRole("searchbox", { name: "Search knowledge groups" }).fill("Seed 001");
  await page.locator("[data-slot=knowledge-group-card]", { hasText: "Seed 001" }).click();
  await expect(page.getByRole("heading", { name: "Seed 001" })).toBeVisible();
  await page.goto("/knowledge/999999");
  await expect(page.getByText("Knowledge group not found")).toBeVisible();
});

test("an import whose progress cannot be read can still be closed, and its polling stops", async ({ page, signedIn: session }) => {
  const [id] = (await standin.seedKnowledgeGroups(session.token, 1, "Docs", "document")).ids;
  await standin.knowledgeImport({ stepMs: 100 });
  await standin.queueReply({ path: "/knowledge/import/task", status: 500, body: { code: 1005, message: "The task status is not available right now" }, times: 1000 });
  // The page's clock is the test's: the polls' waits pass when the test says so. The page counts the
  // polls it starts, so a poll started by a timer is seen as soon as the timer ran.
  await page.clock.install();
  await page.addInitScript(() => {
    const counter = window as unknown as { taskPolls: number };
    counter.taskPolls = 0;
    const count = (url: unknown) => {
      if (String(url).includes("/knowledge/import/task")) counter.taskPolls += 1;
    };
    const open = XMLHttpRequest.prototype.open;
    XMLHttpRequest.prototype.open = function (this: XMLHttpRequest, ...args: Parameters<typeof open>) {
      count(args[1]);
      return open.apply(this, args);
    } as typeof open;
    const fetchPage = window.fetch;
    window.fetch = (input, init) => {
      count(input instanceof Request ? input.url : input);
      return fetchPage(input, init);
    };
  });
  await page.goto(`/knowledge/${id}`);
  await page.getByRole("button", { name: "Import" }).first().click();
  const dialog = page.getByRole("dialog", { name: "Import documents" });
  await dialog.getByLabel("Choose a file").setInputFiles({ name: "a.docx", mimeType: "application/octet-stream", buffer: writeDocx(["One piece."]) });
  await dialog.getByRole("button", { name: "Parse preview" }).click();
  await dialog.getByRole("button", { name: "Import", exact: true }).click();
  const polls = () => page.evaluate(() => (window as unknown as { taskPolls: number }).taskPolls);
  await expect.poll(async () => {
    await page.clock.runFor(1000);
    return dialog.getByText("The import's progress could not be read; trying again.").isVisible();
  }).toBe(true);
  await dialog.getByRole("button", { name: "Close" }).first().click();
  await expect(dialog).toBeHidden();
  const atClose = await polls();
  expect(atClose).toBeGreaterThanOrEqual(1);
  // Three retry periods later nothing more was asked.
  await page.clock.runFor(10_000);
  expect(await polls()).toBe(atClose);
});

test("an import task that fails shows why, lets the dialog close, and keeps what was imported before", async ({ page, signedIn: session }) => {
  const [id] = (await standin.seedKnowledgeGroups(session.token, 1, "Failing docs", "document")).ids;
  await standin.knowledgeImport({ stepMs: 100 });
  // The next document import fails after its first piece.
  await control("POST", "/replies", { path: "/knowledge/import/confirm", fault: { message: "The document store is full" } });
  await page.goto(`/knowledge/${id}`);
  await page.getByRole("button", { name: "Import" }).first().click();
  const dialog = page.getByRole("dialog", { name: "Import documents" });
  await dialog.getByLabel("Choose a file").setInputFiles({ name: "two.docx", mimeType: "application/octet-stream", buffer: writeDocx(["First piece.", "y".repeat(390)]) });
  await dialog.getByRole("button", { name: "Parse preview" }).click();
  await expect(dialog.locator("[data-slot=knowledge-import-item]")).toHaveCount(2);
  await dialog.getByRole("button", { name: "Import", exact: true }).click();
  const task = dialog.locator("[data-slot=knowledge-import-task]");
  await expect(task).toHaveAttribute("data-status", "failed", { timeout: scaled(15_000) });
  await expect(task).toContainText("The import failed: The document store is full");
  await dialog.getByRole("button", { name: "Close" }).first().click();
  await expect(dialog).toBeHidden();
  await expect(page.locator("[data-slot=knowledge-item]")).toHaveCount(1);
  await expect(page.locator("[data-slot=knowledge-item]")).toContainText("First piece.");
});

test("the Q&A templates download as the service's files, and the workbook imports back as a preview", async ({ page, signedIn: session }) => {
  const [id] = (await standin.seedKnowledgeGroups(session.token, 1, "Templates")).ids;
  await page.goto(`/knowledge/${id}`);
  await page.getByRole("button", { name: "Import" }).first().click();
  const dialog = page.getByRole("dialog", { name: "Import Q&A pairs" });
  const saved: Record<string, Buffer> = {};
  for (const format of ["xlsx", "csv"] as const) {
    const download = page.waitForEvent("download");
    await dialog.getByRole("button", { name: format.toUpperCase(), exact: true }).click();
    const file = await download;
    expect(file.suggestedFilename()).toBe(`knowledge_qa_template.${format}`);
    saved[format] = await readFile((await file.path())!);
    // Byte for byte what the service sends: the workbook is binary, never decoded as text on the way.
    const served = await fetch(`${standinUrl}/knowledge/import/template?format=${format}`, { headers: { "jwt-token": session.token, "X-Client-Region": "US" } });
    expect(saved[format]!.equals(Buffer.from(await served.arrayBuffer()))).toBe(true);
  }
  expect(saved.xlsx!.subarray(0, 4).toString("latin1")).toBe("PK\x03\x04");
  expect(saved.csv!.toString("utf8")).toContain("What is a hash map?");

  await dialog.getByLabel("Choose a file").setInputFiles({ name: "knowledge_qa_template.xlsx", mimeType: "application/octet-stream", buffer: saved.xlsx! });
  await dialog.getByRole("button", { name: "Parse preview" }).click();
  await expect(dialog.getByText("What is a hash map?")).toBeVisible();
  await expect(dialog.getByText("Tell me about a project you are proud of.")).toBeVisible();
});
