import { expect, test } from "./fixtures";
import { standin } from "./standin";

test("a library from a pasted list: pin and delete words, saved as delete then upsert", async ({ signedInPage: page }) => {
  await page.goto("/hotwords");
  await page.getByRole("button", { name: "New Hot Word List" }).first().click();
  const dialog = page.getByRole("dialog", { name: "New Hot Word List" });
  const name = dialog.getByLabel("Name");
  await name.fill("x".repeat(50));
  await expect(name).toHaveValue("x".repeat(40));
  await name.fill("Acme onsite");
  await dialog.getByRole("button", { name: "Create" }).click();
  await expect(page).toHaveURL(/\/hotwords\/\d+$/);
  await expect(page.getByRole("heading", { name: "Acme onsite" })).toBeVisible();

  await page.getByLabel("Add many at once").fill("Kafka, kafka；Redis,\nRedis  7，,Flink, CI/CD");
  const summary = page.locator("[data-slot=hotword-batch-summary]");
  await expect(summary).toContainText("4 words ready to add");
  await expect(summary).toContainText("1 repeated words are skipped");
  await expect(summary).toContainText("1 words hold characters that are not allowed");
  await page.getByRole("button", { name: "Add these words" }).click();
  const words = page.locator("[data-slot=hotword]");
  await expect(words).toHaveText(["Kafka", "Redis", "Redis 7", "Flink"].map((w) => new RegExp(`^${w}`)));

  // A word already present in another case is not added and stays in the field.
  const single = page.getByLabel("Add a word");
  await single.fill("kafka");
  await single.press("Enter");
  await expect(words).toHaveCount(4);
  await expect(single).toHaveValue("kafka");

  const save = page.getByRole("button", { name: "Save", exact: true });
  await save.click();
  await expect(page.getByText("Hot words saved.")).toBeVisible();
  await expect(save).toBeDisabled();

  // Pinning and unpinning again is no change.
  await page.getByRole("button", { name: "Pin Kafka" }).click();
  await expect(save).toBeEnabled();
  await page.getByRole("button", { name: "Unpin Kafka" }).click();
  await expect(save).toBeDisabled();

  await page.getByRole("button", { name: "Delete Flink" }).click();
  await page.getByRole("button", { name: "Pin Kafka" }).click();
  const since = (await standin.requests("/hotword/batch_upsert", "POST")).length;
  await save.click();
  await expect(save).toBeDisabled();
  const deletes = await standin.requests("/hotword/delete", "POST");
  const upserts = await standin.requests("/hotword/batch_upsert", "POST");
  expect(deletes.at(-1)!.body).toMatchObject({ words: ["Flink"] });
  expect(upserts).toHaveLength(since + 1);
  expect(upserts.at(-1)!.body).toMatchObject({ words: [{ word: "Kafka", pinned: true }, { word: "Redis", pinned: false }, { word: "Redis 7", pinned: false }] });
  expect(deletes.at(-1)!.id).toBeLessThan(upserts.at(-1)!.id);
  await expect(page.locator("[data-slot=hotword][data-pinned=true]")).toHaveText([/^Kafka/]);

  // The list shows the library's figures and finds it by one of its words.
  await page.goto("/hotwords");
  await page.getByRole("searchbox", { name: "Search libraries and words" }).fill("redis 7");
  const card = page.locator("[data-slot=hotword-library-card]");
  await expect(card).toHaveCount(1);
  await expect(card.locator("[data-slot=hotword-word-count]")).toHaveText("3 words");
  await expect(card.locator("[data-slot=hotword-pinned-count]")).toHaveText("1 pinned");
});

test("a save whose word deletion fails sends no upsert and keeps the changes, so saving again completes it", async ({ page, signedIn: session }) => {
  const [id] = (await standin.seedHotwordLibraries(session.token, 1, "Retry", [{ word: "Kafka" }, { word: "Flink" }])).ids;
  await page.goto(`/hotwords/${id}`);
  await page.getByRole("button", { name: "Delete Flink" }).click();
  await page.getByRole("button", { name: "Pin Kafka" }).click();
  await standin.queueReply({ path: "/hotword/delete", method: "POST", status: 500, body: { code: 98765, message: "The word store is busy" } });
  const upserts = async () => (await standin.requests("/hotword/batch_upsert", "POST")).filter((r) => r.headers["jwt-token"] === session.token);
  const save = page.getByRole("button", { name: "Save", exact: true });
  await save.click();
  await expect(page.getByText("The word store is busy")).toBeVisible();
  await expect(save).toBeEnabled();
  expect(await upserts()).toHaveLength(0);
  await expect(page.locator("[data-slot=hotword]")).toHaveText([/^Kafka/]);

  await save.click();
  await expect(page.getByText("Hot words saved.")).toBeVisible();
  await expect(save).toBeDisabled();
  expect((await upserts()).at(-1)!.body).toEqual({ group_id: id, words: [{ word: "Kafka", pinned: true }] });
  await page.reload();
  await expect(page.locator("[data-slot=hotword]")).toHaveText([/^Kafka/]);
  await expect(page.locator("[data-slot=hotword][data-pinned=true]")).toHaveCount(1);
});

test("more than 100 libraries are all listed; rename and delete from the list; an unknown library is not found", async ({ page, signedIn: session }) => {
  await standin.seedHotwordLibraries(session.token, 101, "Lib");
  await page.goto("/hotwords");
  const cards = page.locator("[data-slot=hotword-library-card]");
  await expect(cards).toHaveCount(101);
  await page.getByRole("button", { name: "Rename Lib 001" }).click();
  const dialog = page.getByRole("dialog", { name: "Rename Hot Word List" });
  await dialog.getByLabel("Name").fill("Oldest library");
  await dialog.getByRole("button", { name: "Save" }).click();
  await expect(cards.filter({ hasText: "Oldest library" })).toHaveCount(1);
  await page.getByRole("button", { name: "Delete Oldest library" }).click();
  await page.getByRole("alertdialog").getByRole("button", { name: "Delete" }).click();
  await expect(cards).toHaveCount(100);
  await page.goto("/hotwords/999999");
  await expect(page.getByText("Hot-word library not found")).toBeVisible();
});

test.describe("on a phone", () => {
  test.use({ viewport: { width: 390, height: 844 } });

  test("creating a library opens the create page, which is replaced by the new library", async ({ signedInPage: page }) => {
    await page.goto("/hotwords");
    await page.getByRole("button", { name: "New Hot Word List" }).first().click();
    await expect(page).toHaveURL(/\/hotwords\/create\?hideBottomTab=true$/);
    await page.getByLabel("Name").fill("Phone list");
    await page.getByRole("button", { name: "Create" }).click();
    await expect(page).toHaveURL(/\/hotwords\/\d+\?hideBottomTab=true$/);
    await expect(page.getByRole("heading", { name: "Phone list" })).toBeVisible();
    await page.goBack();
    await expect(page).toHaveURL(/\/hotwords$/);
  });
});
