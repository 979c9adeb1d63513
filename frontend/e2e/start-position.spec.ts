import { expect, test } from "./fixtures";
import { standin } from "./standin";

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

    // The stand-in is shared by the tests: this user's own request.
    const [create] = (await standin.requests("/copilot/create", "POST")).filter((r) => r.headers["jwt-token"] === session.token);
    expect(create!.body).toMatchObject({
      company: "Acme",
      position: "Data & AI > AI & Machine Learning > LLM Engineer | Python",
      knowledge_group_id: groupId,
      hotword_group_id: libraryId,
      interview_type: 1,
    });
  });
});
