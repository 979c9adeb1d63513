// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from "vitest";
import { activeMockSessionKey, clearActiveMockSessionIf, readActiveMockSession, readStoredMockSession, writeActiveMockSession } from "./active-session";

const session = { sessionId: 31, position: "Data Engineer", welcomeMessage: "Welcome", createdAt: new Date("2026-03-01T10:00:00Z") };
const messages = [{ id: "assistant-1", role: "assistant" as const, content: "Welcome", timestamp: new Date("2026-03-01T10:00:01Z") }];

beforeEach(() => localStorage.clear());

describe("the stored running mock interview", () => {
  it("is written with its user and read back with its times for that user only", () => {
    writeActiveMockSession(7, "Data Engineer", session, messages);
    expect(JSON.parse(localStorage.getItem(activeMockSessionKey)!)).toMatchObject({ userId: 7, position: "Data Engineer", session: { sessionId: 31, createdAt: "2026-03-01T10:00:00.000Z" } });
    expect(readStoredMockSession(7)).toEqual({ position: "Data Engineer", session, messages });
    expect(readActiveMockSession(7)).toEqual({ sessionId: 31, position: "Data Engineer" });
  });

  it.each([
    ["another user's", { userId: 8, position: "P", session: { sessionId: 31 }, messages: [] }],
    ["a user-less", { position: "P", session: { sessionId: 31 }, messages: [] }],
    ["an unreadable", "{not json"],
    ["a zero-id", { userId: 7, position: "P", session: { sessionId: 0 }, messages: [] }],
    ["a text-id", { userId: 7, position: "P", session: { sessionId: "31" }, messages: [] }],
  ])("%s value is not read and is removed", (_name, value) => {
    localStorage.setItem(activeMockSessionKey, typeof value === "string" ? value : JSON.stringify(value));
    expect(readActiveMockSession(7)).toBeNull();
    expect(localStorage.getItem(activeMockSessionKey)).toBeNull();
  });

  it("finishing a record removes the stored session only when it is that record", () => {
    writeActiveMockSession(7, "Data Engineer", session, messages);
    clearActiveMockSessionIf(30);
    expect(localStorage.getItem(activeMockSessionKey)).not.toBeNull();
    clearActiveMockSessionIf(31);
    expect(localStorage.getItem(activeMockSessionKey)).toBeNull();
  });
});
