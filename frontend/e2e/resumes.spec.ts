import type { Page } from "@playwright/test";
import { expect, test } from "./fixtures";
import { writeDocx } from "../../standin/src/office-files";
import { waitFor } from "../../tests/support/wait.ts";
import { scaled } from "../../tests/support/timeout-scale.ts";
import { standin, standinUrl } from "./standin";

const phone = { width: 390, height: 844 };
const resumeLines = ["Name: Ada Lovelace", "Education: Cambridge, Mathematics, 硕士", "Work: Wrote the first programs for the analytical engine", "Project: Notes on the engine"];

/** A PDF of the lines printed by this browser (real fonts and text layout). */
async function printedPdf(page: Page, lines: string[]): Promise<Buffer> {
  const printer = await page.context().newPage();
  try {
    await printer.setContent(lines.map((l) => `<p>${l}</p>`).join(""));
    return await printer.pdf();
  } finally {
    await printer.close();
  }
}

const savesOf = async (token: string) => (await standin.requests("/resume/save", "POST")).filter((r) => r.headers["jwt-token"] === token);
const streamOf = async (resumeId: number) => (await standin.diagnosisStreams()).filter((s) => s.resume_id === resumeId).at(-1);

async function seedResume(token: string, name: string, extra: Record<string, unknown> = {}) {
  return (await standin.seedResume(token, { name, work_experience: ["Built a search engine"], project_experience: ["Payment gateway"], ...extra })).resume_id;
}

test("a new resume saved twice is one record, and the editor takes up its id", async ({ page, signedIn: session }) => {
  await page.goto("/resume");
  await expect(page.getByRole("heading", { name: "No resumes yet" })).toBeVisible();
  await page.getByRole("button", { name: "Create manually" }).first().click();
  await expect(page).toHaveURL(/\/resume\/0$/);

  // Saving without a name stops before any request.
  await page.getByRole("button", { name: "Save Resume" }).click();
  await expect(page.getByText("Resume name cannot be empty")).toBeVisible();
  expect(await savesOf(session.token)).toHaveLength(0);

  await page.getByLabel("Resume name").fill("Backend 2025");
  await page.getByRole("textbox", { name: "Work Experience 1" }).fill("Built a search engine at Acme");
  // An entry over 400 characters is refused as a whole.
  await page.getByRole("textbox", { name: "Project Experience 1" }).fill("x".repeat(401));
  await expect(page.getByText("Each project supports 400 characters.")).toBeVisible();
  await expect(page.getByRole("textbox", { name: "Project Experience 1" })).toHaveValue("");
  await page.getByRole("button", { name: "Add Education" }).click();
  await page.getByLabel("School").fill("Cambridge");
  await expect(page.getByLabel("Degree")).toHaveText("Bachelor");
  await page.getByLabel("Degree").click();
  await page.getByRole("option", { name: "Master" }).click();
  await page.getByRole("button", { name: "Save Resume" }).click();
  await expect(page).toHaveURL(/\/resume\/[1-9]\d*$/);
  const id = Number(new URL(page.url()).pathname.split("/").pop());

  await page.getByRole("textbox", { name: "Work Experience 1" }).fill("Built a search engine and its ranking at Acme");
  await page.getByRole("button", { name: "Save Resume" }).click();
  await expect.poll(async () => (await savesOf(session.token)).length, { timeout: scaled(10_000) }).toBe(2);
  const [first, second] = await savesOf(session.token);
  expect(first!.body).toMatchObject({ resume_id: 0, name: "Backend 2025", work_experience: ["Built a search engine at Acme"], project_experience: [], education: [{ school: "Cambridge", degree: "硕士" }] });
  expect(second!.body).toMatchObject({ resume_id: id, project: ["工作经历：Built a search engine and its ranking at Acme"] });

  await page.getByRole("button", { name: "Back to List" }).click();
  const cards = page.locator("[data-slot=resume-card]");
  await expect(cards).toHaveCount(1);
  await expect(cards.first()).toContainText("Backend 2025");
  await expect(cards.first()).toContainText("100% complete");
  await expect(page.getByText("Tip", { exact: true })).toBeVisible();

  // An address that names no resume of the user shows "not found", never an empty draft.
  for (const path of ["/resume/999999", "/resume/abc"]) {
    await page.goto(path);
    await expect(page.getByText("This resume was not found. It may have been deleted.")).toBeVisible();
    await expect(page.getByRole("button", { name: "Save Resume" })).toHaveCount(0);
  }
});

test("the older single-list form is read into its two lists, and an example has no delete action", async ({ page, signedIn: session }) => {
  await standin.seedResume(session.token, { name: "Legacy", resume_type: 2, project: ["工作经历：Ran the data team", "项目经历: Fraud model", "Loose entry"] });
  const own = await seedResume(session.token, "Own");
  await page.goto("/resume");
  const legacy = page.locator("[data-slot=resume-card]", { hasText: "Legacy" });
  await expect(legacy.getByText("Example")).toBeVisible();
  await expect(legacy.getByRole("button", { name: "Delete" })).toHaveCount(0);
  await expect(legacy).toContainText("Work Experience (1)");
  await expect(legacy).toContainText("Project Experience (2)");
  await legacy.getByRole("button", { name: "Edit" }).click();
  await expect(page.getByRole("textbox", { name: "Work Experience 1" })).toHaveValue("Ran the data team");
  await expect(page.getByRole("textbox", { name: "Project Experience 2" })).toHaveValue("Loose entry");

  await page.goto("/resume");
  const mine = page.locator("[data-slot=resume-card]", { hasText: "Own" });
  await mine.getByRole("button", { name: "Delete" }).click();
  await page.getByRole("alertdialog").getByRole("button", { name: "Delete" }).click();
  await expect(page.locator("[data-slot=resume-card]")).toHaveCount(1);
  expect((await standin.requests("/resume/delete", "POST")).some((r) => (r.body as { resume_id?: number }).resume_id === own)).toBe(true);
});

for (const format of ["pdf", "docx"] as const) {
  test(`a ${format.toUpperCase()} file is imported into a draft that is edited and saved`, async ({ page, signedIn: session }) => {
    const lines = format === "pdf" ? resumeLines : resumeLines.slice(1); // the DOCX has no name: the file name stands in
    const buffer = format === "pdf" ? await printedPdf(page, lines) : writeDocx(lines);
    await page.goto("/resume");
    await page.getByRole("button", { name: "Import resume" }).click();
    const dialog = page.getByRole("dialog", { name: "Import resume" });
    await dialog.getByLabel("Choose a resume file").setInputFiles({ name: "notes.txt", mimeType: "text/plain", buffer: Buffer.from("x") });
    await expect(page.getByText("This file type is not supported. Please upload PDF, DOC, or DOCX.")).toBeVisible();
    await expect(dialog.getByRole("button", { name: "Start parsing" })).toBeDisabled();

    const name = format === "pdf" ? "cv.pdf" : "cv.final.docx";
    await dialog.getByLabel("Choose a resume file").setInputFiles({ name, mimeType: "application/octet-stream", buffer });
    await expect(dialog.locator("[data-slot=resume-import-file]")).toContainText(name);
    await expect(dialog.locator("[data-slot=resume-import-file]")).toContainText(/\d+\.\dKB|\d+B/);
    await dialog.getByRole("button", { name: "Start parsing" }).click();
    await expect(dialog.getByText("Parsed draft is ready")).toBeVisible({ timeout: scaled(30_000) });
    await expect(dialog.getByLabel("Resume name")).toHaveValue(format === "pdf" ? "Ada Lovelace" : "cv.final");
    await expect(dialog.getByLabel("School")).toHaveValue("Cambridge");
    await expect(dialog.getByRole("textbox", { name: "Work Experience 1" })).toHaveValue("Wrote the first programs for the analytical engine");
    await dialog.getByRole("textbox", { name: "Project Experience 1" }).fill("Notes on the engine, with the first published algorithm");
    await dialog.getByRole("button", { name: "Save as resume" }).click();
    await expect(page).toHaveURL(/\/resume\/[1-9]\d*$/);
    await expect(page.getByRole("textbox", { name: "Project Experience 1" })).toHaveValue("Notes on the engine, with the first published algorithm");
    const [save] = await savesOf(session.token);
    expect(save!.body).toMatchObject({ resume_id: 0, draft_id: expect.stringMatching(/^draft-/) });
  });
}

test("a diagnosis streams into the dialog, is kept in the history and opens as a stored diagnosis", async ({ page, signedIn: session }) => {
  const id = await seedResume(session.token, "Streamed");
  await page.goto("/resume");
  await page.locator("[data-slot=resume-card]", { hasText: "Streamed" }).getByRole("button", { name: "AI Diagnosis" }).click();
  const dialog = page.getByRole("dialog", { name: "AI Resume Diagnosis" });
  await expect(dialog.getByText("Ready to diagnose")).toBeVisible();
  await dialog.getByLabel("Target Job Description (Optional)").fill("Go backend developer");
  await standin.scriptDiagnosis({ holdAfter: 3 });
  await dialog.getByRole("button", { name: "Start Diagnosis" }).click();
  await page.getByRole("alertdialog").getByRole("button", { name: "Confirm Diagnosis" }).click();
  // Held after three pieces: the review so far is on screen while the stream runs.
  await expect(dialog.locator("[data-slot=diagnosis-result]")).toContainText("Overall", { timeout: scaled(15_000) });
  await expect(dialog.getByText("Diagnosing...").first()).toBeVisible();
  await expect(dialog.getByRole("button", { name: "Close" })).toBeDisabled();
  await standin.releaseDiagnosis();
  await expect(page.getByText("Diagnosis completed!")).toBeVisible({ timeout: scaled(15_000) });
  const asked = (await standin.requests("/resume/diagnose", "POST")).filter((r) => r.headers["jwt-token"] === session.token);
  expect(asked.at(-1)!.body).toMatchObject({ job_desc: "Go backend developer", resume_info: { name: "Streamed", resume_id: id } });
  expect((await streamOf(id))!.state).toBe("completed");
  await dialog.getByRole("button", { name: "Close" }).last().click();

  await page.locator("[data-slot=resume-card]", { hasText: "Streamed" }).getByRole("button", { name: "Review history" }).click();
  const history = page.getByRole("dialog", { name: "Diagnosis History Records" });
  await expect(history.locator("[data-slot=diagnosis-record]")).toHaveCount(1);
  await expect(history.getByText("Page 1 of 1")).toBeVisible();
  await history.locator("[data-slot=diagnosis-record]").click();
  const stored = page.getByRole("dialog", { name: "Diagnosis Details" });
  await expect(stored.getByText("Target Position Description:")).toBeVisible();
  await expect(stored.locator("[data-slot=diagnosis-detail-result]")).toContainText("Suggestions");
});

test("a cut diagnosis fails as interrupted, and leaving the list midway ends the stream", async ({ page, signedIn: session }) => {
  const id = await seedResume(session.token, "Cut");
  await page.goto("/resume");
  const card = page.locator("[data-slot=resume-card]", { hasText: "Cut" });
  await card.getByRole("button", { name: "AI Diagnosis" }).click();
  const dialog = page.getByRole("dialog", { name: "AI Resume Diagnosis" });
  await standin.scriptDiagnosis({ cutAfter: 2 });
  await dialog.getByRole("button", { name: "Start Diagnosis" }).click();
  await page.getByRole("alertdialog").getByRole("button", { name: "Confirm Diagnosis" }).click();
  // The toast goes after a few seconds, the failure box stays: the toast is looked for first.
  await expect(page.getByText("Diagnosis failed. Please try again.")).toBeVisible({ timeout: scaled(15_000) });
  await expect(dialog.locator("[data-slot=diagnosis-error]")).toHaveText("Diagnosis failed: The diagnosis was interrupted. Please try again.");

  await standin.scriptDiagnosis({ holdAfter: 2 });
  await dialog.getByRole("button", { name: "Start Diagnosis" }).click();
  await page.getByRole("alertdialog").getByRole("button", { name: "Confirm Diagnosis" }).click();
  await waitFor("the held stream", async () => (await streamOf(id))?.state === "held", { timeoutMs: 15_000 });
  // Leave the page inside the application (no reload): the page's run is stopped.
  await page.evaluate(() => {
    history.pushState({}, "", "/prediction");
    dispatchEvent(new PopStateEvent("popstate"));
  });
  await expect(page.getByRole("heading", { name: "Interview prep" })).toBeVisible();
  await waitFor("the stand-in to see the stream end", async () => (await streamOf(id))?.state === "closed by client", { timeoutMs: 15_000 });
});

test("a double click on the single-step prediction's start sends one request", async ({ page, signedIn: session }) => {
  const id = await seedResume(session.token, "Double click");
  await page.goto(`/resume/prediction?resumeId=${id}`);
  const start = page.getByRole("button", { name: "Start Prediction" });
  await expect(start).toBeEnabled();
  await start.dblclick();
  await expect(page.locator("[data-slot=predicted-question]").first()).toBeVisible();
  const sent = (await standin.requests(`/prediction/${id}/predict`, "POST")).filter((r) => r.headers["jwt-token"] === session.token);
  expect(sent).toHaveLength(1);
});

test("a diagnosis that falls silent is given up after the silence setting, keeping the review so far", async ({ page, signedIn: session }) => {
  // The silence setting, a minute by default, shortened to a few seconds.
  await page.addInitScript((ms) => localStorage.setItem("brindlow_stream_silence_ms", String(ms)), scaled(2500));
  const id = await seedResume(session.token, "Silent");
  await page.goto("/resume");
  await page.locator("[data-slot=resume-card]", { hasText: "Silent" }).getByRole("button", { name: "AI Diagnosis" }).click();
  const dialog = page.getByRole("dialog", { name: "AI Resume Diagnosis" });
  await standin.scriptDiagnosis({ holdAfter: 3 });
  await dialog.getByRole("button", { name: "Start Diagnosis" }).click();
  await page.getByRole("alertdialog").getByRole("button", { name: "Confirm Diagnosis" }).click();
  await expect(dialog.locator("[data-slot=diagnosis-result]")).toContainText("Overall", { timeout: scaled(15_000) });
  await expect(dialog.locator("[data-slot=diagnosis-error]")).toHaveText("Diagnosis failed: The diagnosis was interrupted. Please try again.", { timeout: scaled(30_000) });
  await expect(dialog.locator("[data-slot=diagnosis-result]")).toContainText("Overall");
  await expect(dialog.getByRole("button", { name: "Start Diagnosis" })).toBeEnabled();
  // The page let go of the connection.
  await waitFor("the stand-in to see the stream end", async () => (await streamOf(id))?.state === "closed by client", { timeoutMs: 15_000 });
});

test("a prep guide is created from a resume and becomes ready while its page polls", async ({ page, signedIn: session }) => {
  await seedResume(session.token, "Guide source");
  await standin.guideSettings(600_000);
  await page.goto("/prediction");
  await page.getByRole("button", { name: "Create prep guide" }).click();
  await expect(page.getByText("Choose a resume first.")).toBeVisible();
  await page.getByLabel("Choose a resume").click();
  await page.getByRole("option", { name: "Guide source" }).click();
  // Pasting 1,000 characters keeps the first 800.
  const jd = page.getByLabel("Job description (optional)");
  await jd.focus();
  await page.evaluate(() => {
    const data = new DataTransfer();
    data.setData("text/plain", "g".repeat(1000));
    document.activeElement!.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
  });
  await expect(page.locator("[data-slot=prediction-jd-counter]")).toHaveText("800/800");
  await jd.fill("Go backend role");
  await page.getByRole("button", { name: "Create prep guide" }).click();
  await expect(page).toHaveURL(/\/prediction\/\d+$/);
  const id = Number(new URL(page.url()).pathname.split("/").pop());
  await expect(page.getByText("Creating your prep guide")).toBeVisible();
  await expect(page.locator("[data-slot=prediction-status]").first()).toHaveText("Queued");
  await standin.advanceGuide(id);
  await standin.advanceGuide(id);
  // The page reloads the guide every 5 seconds while it is active.
  await expect(page.locator("[data-slot=prediction-question]").first()).toBeVisible({ timeout: scaled(20_000) });
  await expect(page.locator("[data-slot=prediction-status]").first()).toHaveText("Ready");
  await expect(page.getByRole("button", { name: "Refresh status" })).toHaveCount(0);
  await expect(page.getByRole("navigation", { name: "Questions in this guide" }).getByRole("link")).toHaveCount(await page.locator("[data-slot=prediction-question]").count());
  await expect(page.getByText("Job description: Go backend role")).toBeVisible();

  await page.getByRole("button", { name: "Back to prep guides" }).click();
  const row = page.locator("[data-slot=prediction-row]").first();
  await expect(row).toContainText("Guide source");
  await expect(row).toContainText("Ready");

  // A failed guide shows its message; an address that is not digits sends nothing.
  await page.getByLabel("Choose a resume").click();
  await page.getByRole("option", { name: "Guide source" }).click();
  await page.getByRole("button", { name: "Create prep guide" }).click();
  await expect(page).toHaveURL(/\/prediction\/\d+$/);
  const failed = Number(new URL(page.url()).pathname.split("/").pop());
  await standin.failGuide(failed, "No questions could be predicted");
  await page.getByRole("button", { name: "Refresh status" }).click();
  await expect(page.getByText("No questions could be predicted")).toBeVisible();
  await page.goto("/prediction/12abc");
  await expect(page.getByText("Couldn't load this guide. Go back and try again.")).toBeVisible();
  expect((await standin.requests("/prediction/12abc/detail", "GET")).length).toBe(0);
});

test.describe("on a phone", () => {
  test.use({ viewport: phone });

  test("the diagnosis is a page of its own, and leaving it ends the stream", async ({ page, signedIn: session }) => {
    const id = await seedResume(session.token, "Pocket");
    await page.goto("/resume");
    await page.getByRole("button", { name: "Actions" }).click();
    await expect(page.getByRole("button", { name: "Import resume" })).toBeVisible();
    await page.keyboard.press("Escape");
    await page.locator("[data-slot=resume-card]", { hasText: "Pocket" }).getByRole("button", { name: "AI Diagnosis" }).click();
    await expect(page).toHaveURL(new RegExp(`/resume/diagnose\\?resumeId=${id}&hideBottomTab=true`));
    await page.getByRole("button", { name: "Start Diagnosis" }).click();
    await expect(page.getByText("Diagnosis completed!")).toBeVisible({ timeout: scaled(15_000) });
    await expect(page.locator("[data-slot=diagnosis-result]")).toContainText("Overall");

    await standin.scriptDiagnosis({ holdAfter: 1 });
    await page.getByRole("button", { name: "Start Diagnosis" }).click();
    await waitFor("the held stream", async () => (await streamOf(id))?.state === "held", { timeoutMs: 15_000 });
    await page.evaluate(() => {
      history.pushState({}, "", `/resume/diagnosis-history?resumeId=${new URLSearchParams(location.search).get("resumeId")}&hideBottomTab=true`);
      dispatchEvent(new PopStateEvent("popstate"));
    });
    await waitFor("the stand-in to see the stream end", async () => (await streamOf(id))?.state === "closed by client", { timeoutMs: 15_000 });
    await expect(page.locator("[data-slot=diagnosis-record]")).toHaveCount(1);
    await page.locator("[data-slot=diagnosis-record]").click();
    await expect(page).toHaveURL(/\/resume\/diagnosis-detail\?recordId=\d+&hideBottomTab=true&resumeId=\d+/);
    await expect(page.locator("[data-slot=diagnosis-detail-result]")).toContainText("Overall");
  });

  test("the history page lists one resume's diagnoses for a positive resumeId, and every resume's otherwise", async ({ page, signedIn: session }) => {
    const first = await seedResume(session.token, "First");
    const second = await seedResume(session.token, "Second");
    // One finished diagnosis of each resume, streamed to its end outside the page.
    for (const [resumeId, name] of [[first, "First"], [second, "Second"]] as const) {
      const reply = await fetch(`${standinUrl}/resume/diagnose`, {
        method: "POST",
        headers: { "content-type": "application/json", "jwt-token": session.token, "X-Client-Region": "US" },
        body: JSON.stringify({ resume_info: { name, work_experience: ["Work"], project_experience: [], project: [], education: [], resume_id: resumeId } }),
      });
      expect(await reply.text()).toContain('"is_end":true');
    }
    for (const [query, records, path] of [
      [`resumeId=${first}`, 1, `/resume/${first}/diagnosis/history`],
      ["", 2, "/resume/diagnosis/history"],
      ["resumeId=abc", 2, "/resume/diagnosis/history"],
      ["resumeId=0", 2, "/resume/diagnosis/history"],
    ] as const) {
      const before = (await standin.requests(path, "GET")).length;
      await page.goto(`/resume/diagnosis-history?${query}`);
      await expect(page.locator("[data-slot=diagnosis-record]")).toHaveCount(records);
      await expect(page.getByText(`View your AI resume diagnosis records, ${records} records in total`)).toBeVisible();
      expect((await standin.requests(path, "GET")).length).toBeGreaterThan(before);
    }
  });

  test("a stored diagnosis without a record id fails at once without a request", async ({ signedInPage: page }) => {
    const before = (await standin.requests("/resume/diagnosis/0", "GET")).length;
    await page.goto("/resume/diagnosis-detail");
    await expect(page.getByText("Failed to load. Please try again.")).toBeVisible();
    await expect(page.getByText("No diagnosis result")).toBeVisible();
    expect((await standin.requests("/resume/diagnosis/0", "GET")).length).toBe(before);
  });
});

test.describe("the older single-step prediction", () => {
  test("predicts questions for the resume of the address, and a new choice clears them", async ({ page, signedIn: session }) => {
    await seedResume(session.token, "First resume");
    const second = await seedResume(session.token, "Second resume");
    await page.goto(`/resume/prediction?resumeId=${second}`);
    const choice = page.getByLabel("Select resume");
    await expect(choice).toHaveText("Second resume");
    await page.getByLabel("Job description (optional)").fill("  Go backend role  ");
    await page.getByRole("button", { name: "Start Prediction" }).click();
    const result = page.locator("[data-slot=prediction-result]");
    await expect(result.getByText("Prediction complete")).toBeVisible();
    const questions = result.locator("[data-slot=predicted-question]");
    const count = await questions.count();
    expect(count).toBeGreaterThan(0);
    await expect(page.getByText(`Generated ${count} interview questions`)).toBeVisible();
    await expect(result).toContainText(`Second resume · ${count} questions`);
    await expect(questions.first()).toContainText("01");
    await expect(questions.first()).toContainText("Likely question");
    const [request] = (await standin.requests(`/prediction/${second}/predict`, "POST")).filter((r) => r.headers["jwt-token"] === session.token);
    expect(request!.body).toEqual({ jd: "Go backend role" });

    await choice.click();
    await page.getByRole("option", { name: "First resume" }).click();
    await expect(result).toHaveCount(0);
  });

  test("an address naming no resume of the list starts from the first one", async ({ page, signedIn: session }) => {
    const other = await standin.session(`prediction-owner-${Date.now().toString(36)}@example.com`);
    const foreign = await seedResume(other.token, "Someone else's");
    await seedResume(session.token, "Mine");
    await page.goto(`/resume/prediction?resumeId=${foreign}`);
    await expect(page.getByLabel("Select resume")).toHaveText("Mine");
  });

  const failures: [string, { status: number; body: unknown }, string][] = [
    ["a reply with only a record id", { status: 200, body: { record_id: 5 } }, "Invalid API response format"],
    ["an empty question list", { status: 200, body: { data: [] } }, "No questions could be predicted for this resume."],
    ["too many requests", { status: 429, body: { code: 1429, message: "slow down" } }, "Too many requests. Please try again later."],
    ["a server failure", { status: 502, body: { code: 1005, message: "upstream" } }, "Server error. Please try again later."],
  ];
  for (const [name, reply, text] of failures) {
    test(`${name} shows one notice and no result`, async ({ page, signedIn: session }) => {
      const id = await seedResume(session.token, "Failing");
      await standin.queueReply({ path: `/prediction/${id}/predict`, method: "POST", ...reply });
      await page.goto("/resume/prediction");
      await page.getByRole("button", { name: "Start Prediction" }).click();
      await expect(page.getByText(text)).toHaveCount(1);
      await expect(page.locator("[data-slot=prediction-result]")).toHaveCount(0);
    });
  }

  test("without resumes it leads to a new one", async ({ signedInPage: page }) => {
    await page.goto("/resume/prediction");
    await expect(page.getByText("Please create a resume before using interview prediction.")).toBeVisible();
    await page.getByRole("button", { name: "Create manually" }).click();
    await expect(page).toHaveURL(/\/resume\/0$/);
  });

  test.describe("on a phone", () => {
    test.use({ viewport: phone });

    test("the start button sits in the bar at the bottom", async ({ page, signedIn: session }) => {
      await seedResume(session.token, "Pocket prediction");
      await page.goto("/resume/prediction");
      const start = page.getByRole("button", { name: "Start Prediction" });
      const box = (await start.boundingBox())!;
      expect(box.y + box.height).toBeGreaterThan(phone.height - 80);
      await start.click();
      await expect(page.getByText("Prediction complete")).toBeVisible();
    });
  });
});

test.describe("the interview start form on a phone", () => {
  test.use({ viewport: phone });

  test("preselects the resume of the address only when it is in the user's list", async ({ page, signedIn: session }) => {
    const mine = await seedResume(session.token, "Listed resume");
    const other = await standin.session(`start-resume-owner-${Date.now().toString(36)}@example.com`);
    const foreign = await seedResume(other.token, "Foreign resume");
    const resumeField = page.getByLabel("Resume", { exact: true });

    await page.goto(`/interview/start?hideBottomTab=true&resumeId=${foreign}`);
    await page.getByRole("button", { name: "Advanced settings" }).click();
    await expect(resumeField).toHaveText("No resume");
    await resumeField.click();
    await expect(page.getByRole("option", { name: "Listed resume" })).toBeVisible();
    await page.keyboard.press("Escape");

    await page.goto(`/interview/start?hideBottomTab=true&resumeId=${mine}`);
    await page.getByLabel("Company").fill("Acme");
    await page.getByLabel("Position").click();
    const menu = page.getByRole("dialog", { name: "Select Job Category" });
    await menu.getByRole("button", { name: "Data & AI" }).click();
    await menu.getByRole("button", { name: "AI & Machine Learning" }).click();
    await menu.getByRole("button", { name: "LLM Engineer" }).click();
    await menu.getByRole("button", { name: "Python" }).click();
    await expect(menu).toBeHidden();
    await page.getByRole("button", { name: "Advanced settings" }).click();
    await expect(resumeField).toHaveText("Listed resume");
    await page.getByRole("button", { name: "Start Interview" }).click();
    await expect(page).toHaveURL(/\/interview\/\d+/);
    const [create] = (await standin.requests("/copilot/create", "POST")).filter((r) => r.headers["jwt-token"] === session.token);
    expect(create!.body).toMatchObject({ company: "Acme", resume_id: mine, interview_type: 1 });
  });
});
