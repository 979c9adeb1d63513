/**
 * Translations in the sync viewer, in Chromium against the stand-in: the
 * record's stored translations and the ones the sync connection relays show
 * beside the question and the answer.
 */
import { expect, test } from "@playwright/test";
import { standin, standinUrl } from "./standin";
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

async function control(method: string, path: string, body?: unknown) {
  const reply = await fetch(`${standinUrl}/__control${path}`, {
    method,
    headers: { "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  if (!reply.ok) throw new Error(`control ${method} ${path}: ${reply.status} ${await reply.text()}`);
  return reply.json();
}

test.beforeEach(async () => {
  await standin.reset();
});

test("the viewer shows the record's translations and those the sync connection relays beside the originals", async ({ page }) => {
  const { token } = await standin.session(`viewer-translation-${Date.now().toString(36)}@example.com`);
  const { record_id: id } = await api(token, "POST", "/copilot/create", {
    company: "Acme",
    position: "Engineer",
    language_name: "英文",
    interview_type: 1,
    question_translation_language: "zh-CN",
    answer_translation_language: "ja",
  });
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

  await expect.poll(async () => (await control("GET", "/sync/connections")).connections.some((c: { record_id: number; endpoint: string }) => c.record_id === id && c.endpoint === "viewer"), { timeout: scaled(15_000) }).toBe(true);
  await control("POST", "/sync/send", {
    record_id: id,
    to: "viewers",
    message: { type: "translation", content: { record_id: id, kind: "answer", source: ANSWER, text: "ハッシュマップはキーと値を保存します。", language: "ja", revision: 0 } },
  });
  const answer = page.locator('[data-translation="parallel"][data-kind="answer"]');
  await expect(answer.getByTestId("translation-answer")).toContainText("ハッシュマップはキーと値を保存します。");
  await expect(answer).toContainText(ANSWER);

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
