// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeService, type FakeService, type FakeReply } from "@/test/fake-service";
import { TranslationCapabilityError, translationCapabilityReason, withTranslationCapability } from "./translation-capability";

let service: FakeService;
beforeEach(() => {
  service = installFakeService();
});
afterEach(() => service.restore());

const body = (question = "", answer = "") => ({ company: "Acme", question_translation_language: question, answer_translation_language: answer });

describe("withTranslationCapability", () => {
  it("creates at once without translation languages, and asks nothing", async () => {
    const create = vi.fn(async () => 7);
    await expect(withTranslationCapability(body(), create, new AbortController().signal)).resolves.toBe(7);
    expect(service.requests).toEqual([]);
    expect(create).toHaveBeenCalledWith(body());
  });

  it.each<[string, FakeReply, string | null]>([
    ["protocol 2 and available: created", { status: 200, body: { protocol_version: 2, available: true } }, null],
    ["protocol 1", { status: 200, body: { protocol_version: 1, available: true } }, "unsupported"],
    ["not available", { status: 200, body: { protocol_version: 2, available: false } }, "unavailable"],
    ["no such endpoint", { status: 404, body: { code: 1, message: "x" } }, "unsupported"],
    ["method not allowed", { status: 405, body: {} }, "unsupported"],
    ["conflict", { status: 409, body: {} }, "conflict"],
    ["settings changed", { status: 400, body: { code: 1, message: "Translation settings changed" } }, "conflict"],
    ["provider missing", { status: 503, body: { code: 1, message: "translation provider not configured" } }, "unavailable"],
    ["anything else", { status: 500, body: { code: 1, message: "boom" } }, "network"],
  ])("%s", async (_name, reply, reason) => {
    service.on("GET", "/copilot/translation_capabilities", reply);
    const create = vi.fn(async () => 7);
    const run = withTranslationCapability(body("en"), create, new AbortController().signal);
    if (reason === null) {
      await expect(run).resolves.toBe(7);
    } else {
      await expect(run).rejects.toMatchObject({ name: "TranslationCapabilityError", reason });
      expect(create).not.toHaveBeenCalled();
    }
    expect(service.requests.map((r) => r.path)).toEqual(["/copilot/translation_capabilities"]);
  });

  it("creates nothing when the dialog closed during the check", async () => {
    const abort = new AbortController();
    service.on("GET", "/copilot/translation_capabilities", () => {
      abort.abort();
      return { status: 200, body: { protocol_version: 2, available: true } };
    });
    const create = vi.fn(async () => 7);
    await expect(withTranslationCapability(body("", "ja"), create, abort.signal)).resolves.toBeUndefined();
    expect(create).not.toHaveBeenCalled();
  });

  it("passes a failure of the creation itself through unchanged", async () => {
    service.on("GET", "/copilot/translation_capabilities", { status: 200, body: { protocol_version: 2, available: true } });
    const failure = new Error("create failed");
    await expect(withTranslationCapability(body("en"), async () => Promise.reject(failure), new AbortController().signal)).rejects.toBe(failure);
  });

  it("keeps a reason the error already carries", () => {
    expect(translationCapabilityReason(new TranslationCapabilityError("conflict"))).toBe("conflict");
    expect(translationCapabilityReason(new Error("translation unavailable"))).toBe("unavailable");
    expect(translationCapabilityReason("offline")).toBe("network");
  });
});
