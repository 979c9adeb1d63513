/**
 * Translations in Chromium against the stand-in: the sync viewer shows the
 * record's stored translations and the ones the sync connection relays
 * beside the question and the answer; the live session page translates what
 * it shows (the question's translation beside it while the answer streams,
 * characters split across the stream's chunks decoded whole), in order, a
 * full queue drained, a pause and its resume losing nothing, new settings on
 * the service followed; the viewer receives the same translations.
 */
import { expect, test, type Page } from "@playwright/test";
import { control, signInPage, standin, standinUrl } from "./standin";
import { scaled } from "../../tests/support/timeout-scale.ts";

const QUESTION = "What is a hash map?";
const ANSWER = "A hash map stores key-value pairs.";

async function api(token: string, method: string, path: string, body?: unknown) {
  const reply = await fetch(`${standinUrl}${path}`, {
    method,
    headers: { "Content-Type": "application/json", "jwt-token": token, "X-Client-Region": "US" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await reply.text();
  if (!reply.ok) throw new Error(`${method} ${path}: ${reply.status} ${text}`);
  return text.startsWith("{") ? JSON.parse(text) : text;
}


/** A new interview record with these translation languages ("" is off). */
async function createRecord(token: string, question: string, answer: string) {
  return api(token, "POST", "/copilot/create", {
    company: "Acme",
    position: "Engineer",
    language_name: "英文",
    interview_type: 1,
    question_translation_language: question,
    answer_translation_language: answer,
  });
}

/** A signed-in page and a new record of its user, running, with these translation languages. */
async function runningRecord(page: Page, name: string, question: string, answer: string) {
  const { token } = await signInPage(page, name);
  const { record_id: id } = await createRecord(token, question, answer);
  await control("POST", "/copilot/status", { record_id: id, status: 1 });
  return { token, id: id as number };
}

/** Waits until a viewer of the record is connected to the sync relay. */
async function viewerConnected(id: number) {
  await expect
    .poll(async () => (await control("GET", "/sync/connections")).connections.some((c: { record_id: number; endpoint: string }) => c.record_id === id && c.endpoint === "viewer"), { timeout: scaled(15_000) })
    .toBe(true);
}

test.beforeEach(async () => {
  await standin.reset();
});

test("the viewer shows the record's translations and those the sync connection relays beside the originals", async ({ page }) => {
  const { token } = await standin.session(`viewer-translation-${Date.now().toString(36)}@example.com`);
  const { record_id: id } = await createRecord(token, "zh-CN", "ja");
  await api(token, "POST", "/copilot/start", { record_id: id });
  await control("POST", "/copilot/details", { record_id: id, details: [{ question: QUESTION, answer: ANSWER, role: 1 }] });
  // The host translated the question earlier: the record keeps it.
  await api(token, "POST", "/copilot/translate", { record_id: id, kind: "question", source: QUESTION, translation_revision: 0 });
  const { short_token } = await api(token, "GET", "/login/generate_short_token");

  await page.goto(`/sync/${id}?token=${encodeURIComponent(short_token)}`);
  const question = page.locator('[data-translation="parallel"][data-kind="question"]');
  await expect(question).toContainText(QUESTION);
  await expect(question.getByTestId("translation-question")).toContainText("什么是哈希表？");
  await expect(question).toContainText("Translation (Chinese (Simplified))");

  await viewerConnected(id);
  await control("POST", "/sync/send", {
    record_id: id,
    to: "viewers",
    message: { type: "translation", content: { record_id: id, kind: "answer", source: ANSWER, text: "ハッシュマップはキーと値を保存します。", language: "ja", revision: 0 } },
  });
  const answer = page.locator('[data-translation="parallel"][data-kind="answer"]');
  await expect(answer.getByTestId("translation-answer")).toContainText("ハッシュマップはキーと値を保存します。");
  await expect(answer).toContainText(ANSWER);
  // A larger text size applies to the translation as to its original.
  await page.getByRole("button", { name: "Sync settings" }).click();
  const larger = page.getByRole("button", { name: "Larger text" });
  for (let i = 0; i < 6; i++) await larger.click();
  await expect(page.locator("[data-slot=viewer-font-size]")).toHaveText("20px");
  await page.keyboard.press("Escape");
  await expect(answer.getByTestId("translation-answer").locator('[style*="font-size"]').first()).toHaveCSS("font-size", "20px");
  await expect(question.getByTestId("translation-question").locator('[style*="font-size"]').first()).toHaveCSS("font-size", "20px");

  // New settings from the sync connection: the answer language changes, the Japanese result no longer shows.
  await control("POST", "/sync/send", {
    record_id: id,
    to: "viewers",
    message: { type: "translation_settings", content: { question_translation_language: "zh-CN", answer_translation_language: "en", translation_revision: 1 } },
  });
  await expect(answer.getByTestId("translation-answer")).toHaveCount(0);
  // The viewer requested nothing itself.
  expect(await standin.requests("/copilot/translate")).toHaveLength(1);
});

test("the live session page translates the question and the answer beside them, and a phone viewer shows the same", async ({ page, browser }) => {
  const { token, id } = await runningRecord(page, "live-translation", "zh-CN", "ja");
  const { short_token } = await api(token, "GET", "/login/generate_short_token");
  const phone = await browser.newContext({ viewport: { width: 390, height: 844 }, locale: "en-US" });
  try {
    const viewer = await phone.newPage();
    await viewer.goto(`/sync/${id}?token=${encodeURIComponent(short_token)}`);
    await viewerConnected(id);

    await page.goto(`/interview/${id}`);
    await expect(page.locator("[data-slot=interview-session]")).toHaveAttribute("data-status", "1");
    // The answer stops after its first piece for a while; the question's translation arrives a byte at a
    // time, so its characters (three bytes each) are split across the body's chunks.
    await control("POST", "/replies", { path: "/copilot/question", stream: { events: [{ type: "answer", content: "A hash map ", is_end: false }, { delayMs: scaled(3000) }, { type: "answer", content: "stores key-value pairs.", is_end: true }] } });
    await control("POST", "/replies", { path: "/copilot/translate", stream: { source: QUESTION, chunkBytes: 1 } });
    await page.getByPlaceholder("Type a question and press Enter").fill(QUESTION);
    await page.keyboard.press("Enter");

    const card = page.locator("[data-slot=session-message]").first();
    const question = card.locator('[data-translation="parallel"][data-kind="question"]');
    const answer = card.locator('[data-translation="parallel"][data-kind="answer"]');
    await expect(question).toContainText(QUESTION);
    await expect(question.getByTestId("translation-question")).toContainText("什么是哈希表？");
    await expect(question.getByTestId("translation-segment")).toHaveAttribute("data-complete", "true");
    expect(await question.getByTestId("translation-question").textContent()).not.toContain("\uFFFD");
    await expect(question).toContainText("Translation (Chinese (Simplified))");
    // While the answer streams, its own translation waits for the answer's end beside it.
    await expect(answer).toContainText("A hash map");
    await expect(answer.getByTestId("translation-answer")).toContainText("The translation follows when the answer is complete.");
    await expect(card.locator("[data-slot=answer-content]")).toHaveAttribute("data-answer-end", "false");
    await expect(card.locator("[data-slot=answer-content]")).toHaveAttribute("data-answer-end", "true", { timeout: scaled(30_000) });
    await expect(answer.getByTestId("translation-answer")).toContainText("[ja]", { timeout: scaled(30_000) });
    await expect(answer.getByTestId("translation-segment").last()).toHaveAttribute("data-complete", "true");

    // One request per completed text, with the record's revision.
    const requested = (await standin.requests("/copilot/translate", "POST")).map((r) => r.body as { record_id: number; kind: string; translation_revision: number });
    expect(requested.map((r) => [r.record_id, r.kind, r.translation_revision]).sort()).toEqual([[id, "answer", 0], [id, "question", 0]]);

    // The phone viewer shows the same translations, relayed by the service.
    const viewerQuestion = viewer.locator('[data-translation="parallel"][data-kind="question"]').first();
    await expect(viewerQuestion.getByTestId("translation-question")).toContainText("什么是哈希表？", { timeout: scaled(30_000) });
    const viewerAnswer = viewer.locator('[data-translation="parallel"][data-kind="answer"]').first();
    await expect(viewerAnswer.getByTestId("translation-answer")).toContainText("[ja]", { timeout: scaled(30_000) });
    expect(await standin.requests("/copilot/translate", "POST")).toHaveLength(2);
  } finally {
    await phone.close();
  }
});

test("a translation that falls silent after its first piece is given up after the silence setting and shows it failed, keeping that piece", async ({ page }) => {
  // The silence setting, a minute by default, shortened to a few seconds.
  await page.addInitScript((ms) => localStorage.setItem("brindlow_stream_silence_ms", String(ms)), scaled(2500));
  const { id } = await runningRecord(page, "silent-translation", "zh-CN", "");
  await page.goto(`/interview/${id}`);
  await expect(page.locator("[data-slot=interview-session]")).toHaveAttribute("data-status", "1");
  await control("POST", "/replies", { path: "/copilot/translate", stream: { source: QUESTION, holdAfter: 1 } });
  await page.getByPlaceholder("Type a question and press Enter").fill(QUESTION);
  await page.keyboard.press("Enter");
  const question = page.locator("[data-slot=session-message]").first().locator('[data-translation="parallel"][data-kind="question"]');
  await expect(question.getByTestId("translation-question")).toContainText("什么是哈希表");
  await expect(question.getByTestId("translation-question")).toContainText("Translation failed", { timeout: scaled(30_000) });
  await expect(question.getByTestId("translation-question")).toContainText("什么是哈希表");
  await expect.poll(async () => (await control("GET", "/copilot/translate/state")).waiting, { timeout: scaled(15_000) }).toBe(0);
});

test("questions translate one at a time in order and the queue drains with nothing left untranslated", async ({ page }) => {
  const { id } = await runningRecord(page, "live-translation-queue", "zh-CN", "");
  // Streams wait until released: every typed question queues its translation.
  await control("PUT", "/copilot/translate/hold", { held: true });
  await page.goto(`/interview/${id}`);
  await expect(page.locator("[data-slot=interview-session]")).toHaveAttribute("data-status", "1");
  const questions = ["What is a hash map?", "How does garbage collection work?", "What is a binary search tree?"];
  const input = page.getByPlaceholder("Type a question and press Enter");
  const cards = page.locator("[data-slot=session-message]");
  for (const [i, q] of questions.entries()) {
    await input.fill(q);
    await page.keyboard.press("Enter");
    await expect(cards).toHaveCount(i + 1);
  }
  // Questions translate one at a time: the first waits on the stand-in, the others wait behind it.
  await expect.poll(async () => (await control("GET", "/copilot/translate/state")).waiting, { timeout: scaled(15_000) }).toBe(1);
  await expect(page.getByTestId("translation-question").filter({ hasText: "Translating…" })).toHaveCount(3);
  await control("PUT", "/copilot/translate/hold", { held: false });
  for (const text of ["什么是哈希表？", "垃圾回收是如何工作的？", "什么是二叉搜索树？"]) {
    await expect(page.getByTestId("translation-question").filter({ hasText: text })).toHaveCount(1, { timeout: scaled(30_000) });
  }
  await expect(page.getByText("Translation failed")).toHaveCount(0);
  // No answer language: answers are shown as they are.
  await expect(page.locator('[data-translation="parallel"][data-kind="answer"]')).toHaveCount(0);
});

test("new settings on the service while the page runs: the refused translation is asked again with them, and the new answer language follows", async ({ page }) => {
  const { id } = await runningRecord(page, "live-translation-revision", "zh-CN", "");
  await page.goto(`/interview/${id}`);
  await expect(page.locator("[data-slot=interview-session]")).toHaveAttribute("data-status", "1");
  const input = page.getByPlaceholder("Type a question and press Enter");
  await input.fill(QUESTION);
  await page.keyboard.press("Enter");
  const cards = page.locator("[data-slot=session-message]");
  await expect(cards.first().getByTestId("translation-question")).toContainText("什么是哈希表？");
  await expect(cards.first().locator("[data-slot=answer-content]")).toHaveAttribute("data-answer-end", "true", { timeout: scaled(30_000) });

  // Another device turns the answer translation on: the service's revision is now 1, the page still holds 0.
  await control("PUT", "/copilot/translation_settings", { record_id: id, answer_translation_language: "ja" });
  const second = "How does garbage collection work?";
  await input.fill(second);
  await page.keyboard.press("Enter");
  await expect(cards).toHaveCount(2);
  const newest = cards.first();
  await expect(newest.getByTestId("translation-question")).toContainText("垃圾回收是如何工作的？", { timeout: scaled(30_000) });
  await expect(newest.locator("[data-slot=answer-content]")).toHaveAttribute("data-answer-end", "true", { timeout: scaled(30_000) });
  await expect(newest.locator('[data-translation="parallel"][data-kind="answer"]').getByTestId("translation-answer")).toContainText("[ja]", { timeout: scaled(30_000) });
  await expect(page.getByText("Translation failed")).toHaveCount(0);

  const asked = (await standin.requests("/copilot/translate", "POST")).map((r) => r.body as { kind: string; source: string; translation_revision: number });
  // Refused with the old revision, then asked again with the record's new one.
  expect(asked.filter((r) => r.source === second).map((r) => r.translation_revision)).toEqual([0, 1]);
  expect(asked.filter((r) => r.kind === "answer").every((r) => r.translation_revision === 1)).toBe(true);
  expect(asked.filter((r) => r.kind === "answer").length).toBeGreaterThanOrEqual(1);
});

test("a question long enough to fill the translation queue is translated in full once the queue drains", async ({ page }) => {
  const { id } = await runningRecord(page, "live-translation-full-queue", "zh-CN", "");
  await control("PUT", "/copilot/translate/settings", { pieceChars: 200, delayMs: 0 });
  await control("PUT", "/copilot/translate/hold", { held: true });
  await page.goto(`/interview/${id}`);
  await expect(page.locator("[data-slot=interview-session]")).toHaveAttribute("data-status", "1");
  // 32 sentences of about 130 characters: more than 4,000 code points, so each sentence is a segment of its own,
  // eight more than the 24 keys that may wait at once.
  const sentences = Array.from({ length: 32 }, (_, i) => `Sentence ${String(i + 1).padStart(2, "0")} asks how the service keeps its cache warm while requests arrive faster than the store behind it can answer them all.`);
  const question = sentences.join(" ");
  expect([...question].length).toBeGreaterThan(4000);
  await page.getByPlaceholder("Type a question and press Enter").fill(question);
  await page.keyboard.press("Enter");
  await expect.poll(async () => (await control("GET", "/copilot/translate/state")).waiting, { timeout: scaled(15_000) }).toBe(1);
  await control("PUT", "/copilot/translate/hold", { held: false });

  const block = page.locator('[data-translation="parallel"][data-kind="question"]').first();
  await expect(block.getByTestId("translation-segment")).toHaveCount(32, { timeout: scaled(60_000) });
  for (const sentence of [sentences[0]!, sentences[24]!, sentences[31]!]) {
    await expect(block.getByTestId("translation-question")).toContainText(`[zh-CN] ${sentence}`, { timeout: scaled(60_000) });
  }
  await expect(page.getByText("Translation failed")).toHaveCount(0);
  const asked = (await standin.requests("/copilot/translate", "POST")).map((r) => (r.body as { source: string }).source);
  expect(new Set(asked)).toEqual(new Set(sentences));
});

test("a pause gives up the running translation and asks for no other; the resume translates everything it left", async ({ page }) => {
  const { id } = await runningRecord(page, "live-translation-pause", "zh-CN", "ja");
  await control("PUT", "/copilot/translate/hold", { held: true });
  await page.goto(`/interview/${id}`);
  const live = page.locator("[data-slot=interview-session]");
  await expect(live).toHaveAttribute("data-status", "1");
  const input = page.getByPlaceholder("Type a question and press Enter");
  const cards = page.locator("[data-slot=session-message]");
  await input.fill(QUESTION);
  await page.keyboard.press("Enter");
  // The question's translation is under way (held by the stand-in).
  await expect.poll(async () => (await control("GET", "/copilot/translate/state")).waiting, { timeout: scaled(15_000) }).toBeGreaterThanOrEqual(1);

  await page.getByRole("button", { name: "Pause" }).click();
  await expect(live).toHaveAttribute("data-paused", "true");
  // A question typed during the pause is answered, but nothing of it is translated yet.
  const second = "How does garbage collection work?";
  await input.fill(second);
  await page.keyboard.press("Enter");
  await expect(cards).toHaveCount(2);
  for (const card of [cards.nth(0), cards.nth(1)]) {
    await expect(card.locator("[data-slot=answer-content]")).toHaveAttribute("data-answer-end", "true", { timeout: scaled(30_000) });
  }
  const sourcesAsked = async () => (await standin.requests("/copilot/translate", "POST")).map((r) => (r.body as { source: string }).source);
  expect((await sourcesAsked()).filter((source) => source === second)).toEqual([]);
  // The given-up stream ends on the stand-in; the page shows no failure for it.
  await control("PUT", "/copilot/translate/hold", { held: false });
  await expect(page.getByText("Translation failed")).toHaveCount(0);

  const resume = page.getByRole("button", { name: "Resume" });
  await expect(async () => {
    if (await resume.isVisible()) await resume.click();
    await expect(live).toHaveAttribute("data-paused", "false", { timeout: 500 });
  }).toPass({ timeout: scaled(10_000) });

  const newest = cards.nth(0);
  const first = cards.nth(1);
  await expect(first.getByTestId("translation-question")).toContainText("什么是哈希表？", { timeout: scaled(30_000) });
  await expect(newest.getByTestId("translation-question")).toContainText("垃圾回收是如何工作的？", { timeout: scaled(30_000) });
  for (const card of [first, newest]) {
    await expect(card.getByTestId("translation-answer")).toContainText("[ja]", { timeout: scaled(30_000) });
    await expect(card.getByTestId("translation-segment").last()).toHaveAttribute("data-complete", "true");
  }
  await expect(page.getByText("Translation failed")).toHaveCount(0);
  const asked = await sourcesAsked();
  // The first question once before the pause and once after it; the second only after it.
  expect(asked.filter((source) => source === QUESTION)).toHaveLength(2);
  expect(asked.filter((source) => source === second)).toHaveLength(1);
});

test("the question language changed on the service: the next question is translated into the new one, and the viewer follows", async ({ page, browser }) => {
  const { token, id } = await runningRecord(page, "live-translation-language", "zh-CN", "");
  const { short_token } = await api(token, "GET", "/login/generate_short_token");
  const phone = await browser.newContext({ viewport: { width: 390, height: 844 }, locale: "en-US" });
  try {
    await page.goto(`/interview/${id}`);
    await expect(page.locator("[data-slot=interview-session]")).toHaveAttribute("data-status", "1");
    const input = page.getByPlaceholder("Type a question and press Enter");
    const cards = page.locator("[data-slot=session-message]");
    const first = "How does garbage collection work?";
    await input.fill(first);
    await page.keyboard.press("Enter");
    await expect(cards.first().getByTestId("translation-question")).toContainText("垃圾回收是如何工作的？");
    await expect(cards.first().locator("[data-slot=answer-content]")).toHaveAttribute("data-answer-end", "true", { timeout: scaled(30_000) });

    const viewer = await phone.newPage();
    await viewer.goto(`/sync/${id}?token=${encodeURIComponent(short_token)}`);
    await viewerConnected(id);

    // Another device switches the questions to Japanese: revision 1 on the service, the page still holds 0.
    await control("PUT", "/copilot/translation_settings", { record_id: id, question_translation_language: "ja" });
    await input.fill(QUESTION);
    await page.keyboard.press("Enter");
    await expect(cards).toHaveCount(2);
    await expect(cards.first().getByTestId("translation-question")).toContainText("ハッシュマップとは何ですか？", { timeout: scaled(30_000) });
    await expect(cards.first().getByTestId("translation-question")).toContainText("Translation (Japanese)");
    await expect(page.getByText("Translation failed")).toHaveCount(0);
    const asked = (await standin.requests("/copilot/translate", "POST")).map((r) => r.body as { source: string; translation_revision: number });
    // Refused with the old revision, then asked again with the new one.
    expect(asked.filter((r) => r.source === QUESTION).map((r) => r.translation_revision)).toEqual([0, 1]);

    // The viewer shows the new question's Japanese translation, relayed by the service.
    const viewerQuestion = viewer.locator('[data-translation="parallel"][data-kind="question"]').filter({ hasText: QUESTION });
    await expect(viewerQuestion.getByTestId("translation-question")).toContainText("ハッシュマップとは何ですか？", { timeout: scaled(30_000) });
    expect(await standin.requests("/copilot/translate", "POST")).toHaveLength(3);
  } finally {
    await phone.close();
  }
});
