import { expect, test } from "./fixtures";
import { standin } from "./standin";

/** The interview record this user asked the stand-in to create (the stand-in is shared by the tests). */
async function expectCreated(token: string, fields: { company: string; position: string; knowledge_group_id?: number; hotword_group_id?: number }) {
  const [create] = (await standin.requests("/copilot/create", "POST")).filter((r) => r.headers["jwt-token"] === token);
  expect(create!.body).toMatchObject({ ...fields, interview_type: 1 });
}

test.describe("on a phone", () => {
  test.use({ viewport: { width: 390, height: 844 } });

  test("a session starts with the chosen knowledge group, hot-word library and a picked position", async ({ page, signedIn: session }) => {
    const [groupId] = (await standin.seedKnowledgeGroups(session.token, 1, "Backend")).ids;
    const [libraryId] = (await standin.seedHotwordLibraries(session.token, 1, "Acme", [{ word: "Kafka" }, { word: "Flink" }])).ids;
    await page.goto("/interview/start?hideBottomTab=true");
    await page.getByLabel("Company").fill("Acme");

    // The narrow picker drills down: category, group, position, then the language.
    await page.getByLabel("Position").click();
    const menu = page.getByRole("dialog", { name: "Select Job Category" });
    // The menu fills the room below the button less 16 px (8 px gap, 8 px margin), up to 512 px.
    await menu.evaluate((el) => Promise.all(el.getAnimations({ subtree: true }).map((a) => a.finished)));
    const button = (await page.getByRole("button", { name: "Position", exact: true }).boundingBox())!;
    const box = (await menu.boundingBox())!;
    expect(Math.abs(box.height - Math.min(512, Math.max(0, 844 - (button.y + button.height) - 16)))).toBeLessThanOrEqual(1);
    expect(box.y + box.height).toBeLessThanOrEqual(844 - 8 + 1);
    await menu.getByRole("button", { name: "Data & AI" }).click();
    await menu.getByRole("button", { name: "AI & Machine Learning" }).click();
    await menu.getByRole("button", { name: "LLM Engineer" }).click();
    await menu.getByRole("searchbox", { name: "Search programming languages..." }).fill("py");
    await menu.getByRole("button", { name: "Python" }).click();
    await expect(menu).toBeHidden();
    await expect(page.getByRole("button", { name: "Position", exact: true })).toHaveText(/Data & AI > AI & Machine Learning > LLM Engineer \| Python/);

    await page.getByRole("button", { name: "Advanced settings" }).click();
    await page.getByLabel("Knowledge base").click();
    await page.getByRole("option", { name: /^Backend/ }).click();
    await page.getByLabel("Hot-word library").click();
    await page.getByRole("option", { name: /^Acme/ }).click();
    await page.getByRole("button", { name: "Start Interview" }).click();
    await expect(page).toHaveURL(/\/interview\/\d+/);

    await expectCreated(session.token, { company: "Acme", position: "Data & AI > AI & Machine Learning > LLM Engineer | Python", knowledge_group_id: groupId, hotword_group_id: libraryId });
  });
});

test.describe("on a wide screen", () => {
  test.use({ viewport: { width: 1280, height: 900 } });

  test("the start dialog sends the chosen knowledge group, hot-word library and a position found by search", async ({ page, signedIn: session }) => {
    const [, groupId] = (await standin.seedKnowledgeGroups(session.token, 2, "Platform")).ids;
    const [libraryId] = (await standin.seedHotwordLibraries(session.token, 1, "Beta", [{ word: "Kafka" }])).ids;
    await page.goto("/home");
    await page.locator("aside[data-slot=sidebar]").first().getByRole("button", { name: "Interview", exact: true }).click();
    const dialog = page.getByRole("dialog", { name: "Start Interview" });
    await dialog.getByLabel("Company").fill("Beta");

    // The wide menu: a search across the whole taxonomy, then a position outside the language categories.
    await dialog.getByLabel("Position").click();
    const menu = page.getByRole("dialog", { name: "Select Job Category" });
    await menu.getByRole("searchbox", { name: "Search positions..." }).fill("ux desi");
    await expect(menu.getByText("Design > Product & Visual Design")).toBeVisible();
    await menu.getByRole("button", { name: "UX Designer" }).click();
    await expect(menu).toBeHidden();
    await expect(dialog.getByRole("button", { name: "Position", exact: true })).toHaveText(/Design > Product & Visual Design > UX Designer/);

    await dialog.getByRole("button", { name: "Advanced settings" }).click();
    await dialog.getByLabel("Knowledge base").click();
    await page.getByRole("option", { name: /^Platform 002/ }).click();
    await dialog.getByLabel("Hot-word library").click();
    await page.getByRole("option", { name: /^Beta/ }).click();
    await dialog.getByRole("button", { name: "Create interview" }).click();
    await expect(page).toHaveURL(/\/interview\/\d+$/);

    await expectCreated(session.token, { company: "Beta", position: "Design > Product & Visual Design > UX Designer", knowledge_group_id: groupId, hotword_group_id: libraryId });
  });
});
