// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { getJobTaxonomy } from "@/features/positions/job-taxonomy";
import {
  categoryChips,
  decodeRouteSegment,
  filterPositionCards,
  microphoneFailure,
  mockRecordDuration,
  mockRecordLink,
  pageButtons,
  positionCards,
  positionIcon,
  positionPageCount,
} from "./mock-interview-rules";

describe("position chooser", () => {
  const cards = positionCards(getJobTaxonomy());

  it("lists every position of the taxonomy in order, each with its group, and the groups once in order of first appearance", () => {
    expect(cards[0]).toEqual({ name: "Backend Engineer", category: "Backend Engineering", icon: "☕" });
    const chips = categoryChips(cards);
    expect(chips[0]).toBe("Backend Engineering");
    expect(new Set(chips).size).toBe(chips.length);
    expect(chips).toEqual([...new Set(cards.map((c) => c.category))]);
  });

  it("filters by group and by a case-insensitive search of position or group", () => {
    const group = filterPositionCards(cards, "Backend Engineering", "");
    expect(group.length).toBeGreaterThan(0);
    expect(group.every((c) => c.category === "Backend Engineering")).toBe(true);
    expect(filterPositionCards(cards, null, "backend engineer").map((c) => c.name)).toContain("Backend Engineer");
    // The group name matches too.
    expect(filterPositionCards(cards, null, "BACKEND ENGINEERING")).toEqual(group);
    expect(filterPositionCards(cards, "Backend Engineering", "no such position at all")).toEqual([]);
    expect(positionPageCount(17)).toBe(3);
  });

  it.each([
    [1, 1, [1]],
    [2, 4, [1, 2, 3, 4]],
    [3, 12, [1, 2, 3, 4, 5]],
    [7, 12, [5, 6, 7, 8, 9]],
    [10, 12, [8, 9, 10, 11, 12]],
    [11, 12, [8, 9, 10, 11, 12]],
    [4, 12, [2, 3, 4, 5, 6]],
  ])("page %i of %i shows the buttons %j", (current, count, buttons) => {
    expect(pageButtons(current, count)).toEqual(buttons);
  });

  it.each([
    ["Backend Engineering", "☕"],
    ["Platform Engineering", "☕"],
    ["Mobile Development", "💻"],
    ["QA and Testing", "🧪"],
    ["Data Science", "🤖"],
    ["Security Engineering", "🛡️"],
    ["Product Management", "📋"],
    ["UX Design", "🎨"],
    ["Game Development", "🎮"],
    ["Embedded Systems", "☕"],
    ["Hardware Engineering", "🔧"],
    ["Sales", "💼"],
  ])("the group %s has the icon %s", (group, icon) => {
    expect(positionIcon(group)).toBe(icon);
  });
});

describe("record links and figures", () => {
  it.each([
    [{ id: 7, position: "Data Engineer", status: 0 }, "/mock-interview/Data%20Engineer?resume=1&sessionId=7"],
    [{ id: 7, position: "C++ / Qt", status: 1 }, "/mock-interview/C%2B%2B%20%2F%20Qt?resume=1&sessionId=7"],
    [{ id: 8, position: "Data Engineer", status: 2 }, "/mock-interview-record/8"],
    [{ id: 9, position: "Data Engineer", status: 3 }, "/mock-interview-record/9"],
  ])("%j links to %s", (record, link) => {
    expect(mockRecordLink(record)).toBe(link);
  });

  it.each([
    ["Backend%20Engineer", "Backend Engineer"],
    ["%E5%89%8D%E7%AB%AF", "前端"],
    ["%E4%B8", "%E4%B8"],
    ["100%", "100%"],
  ])("the route segment %s shows as %s", (segment, shown) => {
    expect(decodeRouteSegment(segment)).toBe(shown);
  });

  it.each([
    [1000, 1600, 9999, 600],
    [1000, 0, 1300, 300],
    [1000, 900, 9999, 0],
    [0, 0, 9999, 0],
  ])("a record from %i to %i (now %i) lasted %i s", (start, end, now, seconds) => {
    expect(mockRecordDuration(start, end, now)).toBe(seconds);
  });

  it.each([
    ["NotAllowedError", "permissionDenied"],
    ["PermissionDeniedError", "permissionDenied"],
    ["NotFoundError", "deviceNotFound"],
    ["DevicesNotFoundError", "deviceNotFound"],
    ["NotReadableError", "deviceBusy"],
    ["TrackStartError", "deviceBusy"],
    ["OverconstrainedError", "unknownError"],
  ])("a microphone failure named %s reads as %s", (name, failure) => {
    expect(microphoneFailure(new DOMException("x", name))).toBe(failure);
  });
});
