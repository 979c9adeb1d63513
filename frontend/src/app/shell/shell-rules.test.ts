// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { createUiI18n } from "@/i18n";
import { formatDuration } from "@/lib/format-duration";
import { installFakeHost } from "@/native/testing/fake-host";
import { breadcrumbTrail } from "./breadcrumbs";
import { activeBottomTab } from "./mobile-bottom-tabs";
import { isBottomTabHidden, isSessionPath, mobileBackTargetFor, shouldShowBottomTabs } from "@/router/mobile-shell-rules";
import { activeNavTarget, autoOpenGroupFor } from "./navigation";
import { pageTitleFor, pageTitleText, type PageTitle } from "./page-titles";
import { readSidebarGroups, SIDEBAR_GROUPS_STORAGE_KEY, writeSidebarGroups } from "./sidebar-groups";
import { contentProtectionChip } from "@/features/window/window-status";

const key = (name: string): PageTitle => ({ key: name as never });

describe("pageTitleFor", () => {
  it.each<[string, boolean, PageTitle]>([
    ["/resume/12", false, key("breadcrumbs.resumeDetail")],
    ["/interview", true, key("breadcrumbs.writtenTest")],
    ["/interview/7", true, key("breadcrumbs.writtenTestDetail")],
    ["/interview/7", false, key("breadcrumbs.interviewDetail")],
    ["/written-test/7", false, key("breadcrumbs.writtenTestDetail")],
    ["/mock-interview-record/3", false, key("breadcrumbs.mockInterviewDetail")],
    ["/mock-interview-start", false, key("breadcrumbs.mockInterviewStart")],
    ["/prediction/5", false, { key: "nav.prediction" as never, defaultValue: "面试押题" }],
    ["/mock-interview/Backend%20Engineer", false, { text: "Backend Engineer" }],
    ["/mock-interview/%E5%89%8D%E7%AB%AF", false, { text: "前端" }],
    // A lone escape of a partial UTF-8 sequence cannot be decoded.
    ["/mock-interview/%E5%89", false, key("breadcrumbs.mockInterviewDetail")],
    ["/knowledge/4", false, key("breadcrumbs.knowledgeDetail")],
    ["/hotwords/4", false, key("breadcrumbs.hotwordsDetail")],
    ["/sync/9", false, key("breadcrumbs.sync")],
    ["/home", false, key("breadcrumbs.home")],
    ["/mock-interview-record", false, key("breadcrumbs.mockInterview")],
    ["/knowledge/create", false, key("knowledge.createGroup")],
    ["/hotwords/create", false, key("hotwords.dialog.createTitle")],
    ["/interview/start", false, key("interview.startModal.title")],
    ["/resume/diagnosis-detail", false, key("resume.diagnosis.historyDetail.title")],
    ["/me", false, key("breadcrumbs.me")],
    ["/resume/abc", false, { text: "/resume/abc" }],
    ["/no/such/page", false, { text: "/no/such/page" }],
  ])("%s (written test %s)", (path, written, title) => {
    expect(pageTitleFor(path, written)).toEqual(title);
  });

  it("resolves titles in both languages, with the prediction default only where the key is missing", () => {
    const en = createUiI18n({ language: "en" });
    const zh = createUiI18n({ language: "zh" });
    expect(pageTitleText(pageTitleFor("/interview/7", false), en.t)).toBe("Interview Details");
    expect(pageTitleText(pageTitleFor("/interview/7", false), zh.t)).toBe("面试详情");
    expect(pageTitleText(pageTitleFor("/prediction", false), en.t)).toBe("Question Prediction");
    expect(pageTitleText({ key: "nav.missing" as never, defaultValue: "面试押题" }, en.t)).toBe("面试押题");
  });
});

describe("mobileBackTargetFor", () => {
  it.each<[string, string, string | null]>([
    ["/", "", null],
    ["/home", "", null],
    ["/copilot", "?tab=mock", null],
    ["/me", "", null],
    ["/interview/start", "?from=me", "/copilot?tab=interview"],
    ["/resume/diagnosis-detail", "?resumeId=7&from=me", "/resume/diagnosis-history?hideBottomTab=true&resumeId=7&from=me"],
    ["/resume/diagnosis-detail", "", "/resume/diagnosis-history?hideBottomTab=true"],
    ["/resume/diagnose", "?from=me", "/resume?from=me"],
    ["/resume/prediction", "", "/resume"],
    ["/interview/12", "?source=written-test", "/written-test"],
    ["/interview/12", "?from=me", "/interview?from=me"],
    ["/written-test/3", "", "/written-test"],
    ["/mock-interview-record/3", "", "/mock-interview"],
    ["/mock-interview/Backend", "?from=me", "/mock-interview?from=me"],
    ["/knowledge/4", "", "/knowledge"],
    ["/hotwords/create", "?from=me", "/hotwords?from=me"],
    ["/resume/12", "", "/resume"],
    ["/share", "?from=me", "/me"],
    ["/interview", "", "/copilot"],
    ["/mock-interview-start", "", "/copilot"],
    ["/client-download", "", "/me"],
    ["/prediction", "", "/home"],
  ])("%s%s → %s", (path, search, target) => {
    expect(mobileBackTargetFor(path, search)).toBe(target);
  });
});

describe("bottom tabs", () => {
  it("show on a bottom-tab path in a browser unless hidden by the query, never in the desktop host", () => {
    expect(shouldShowBottomTabs("/home", "")).toBe(true);
    expect(shouldShowBottomTabs("/home", "?hideBottomTab=true")).toBe(false);
    expect(isBottomTabHidden("?hideBottomTab=1")).toBe(false);
    expect(shouldShowBottomTabs("/resume", "")).toBe(false);
    installFakeHost("linux");
    expect(shouldShowBottomTabs("/home", "")).toBe(false);
  });

  it.each<[string, string, string | null]>([
    ["/home", "", "/home"],
    ["/interview/12", "", "/copilot"],
    ["/mock-interview-record/3", "", "/copilot"],
    ["/copilot", "?tab=mock", "/copilot"],
    ["/me", "", "/me"],
    ["/resume", "?from=me", "/me"],
    ["/interview", "?from=me", "/me"],
    ["/resume", "", null],
  ])("on %s%s the active tab is %s", (path, search, tab) => {
    expect(activeBottomTab(path, search)).toBe(tab);
  });

  it("a session path is below /interview/ but not the start page", () => {
    expect(isSessionPath("/interview/12")).toBe(true);
    expect(isSessionPath("/interview/start")).toBe(false);
    expect(isSessionPath("/interview")).toBe(false);
  });
});

describe("breadcrumbs", () => {
  it("on /home only the home crumb, not a link", () => {
    expect(breadcrumbTrail("/home", false)).toEqual([{ to: null, title: key("breadcrumbs.home") }]);
  });

  it("one crumb per prefix, all but the last linking", () => {
    expect(breadcrumbTrail("/resume/12", false)).toEqual([
      { to: "/", title: key("breadcrumbs.home") },
      { to: "/resume", title: key("breadcrumbs.resume") },
      { to: null, title: key("breadcrumbs.resumeDetail") },
    ]);
  });

  it("on a written-test session the /interview crumb leads to the written tests", () => {
    expect(breadcrumbTrail("/interview/8", true)).toEqual([
      { to: "/", title: key("breadcrumbs.home") },
      { to: "/written-test", title: key("breadcrumbs.writtenTest") },
      { to: null, title: key("breadcrumbs.writtenTestDetail") },
    ]);
  });
});

describe("sidebar rules", () => {
  it.each<[string, string, boolean, string | null]>([
    ["/copilot", "", false, "/interview"],
    ["/copilot", "?tab=mock", false, "/mock-interview"],
    ["/copilot", "?tab=written", false, "/written-test"],
    ["/interview/12", "?source=written-test", true, "/written-test"],
    ["/interview/12", "?source=written-test", false, "/interview"],
    ["/interview/start", "", true, "/interview"],
    ["/mock-interview-record/3", "", true, null],
    ["/mock-interview/Backend", "", true, "/mock-interview"],
    ["/resume/diagnose", "", true, "/resume"],
    ["/home", "", false, "/home"],
    ["/homework", "", false, null],
  ])("%s%s (signed in %s) marks %s", (path, search, signedIn, target) => {
    expect(activeNavTarget(path, search, signedIn)).toBe(target);
  });

  it.each<[string, boolean, string | null]>([
    ["/copilot", false, "interviewAssistant"],
    ["/copilot/x", false, null],
    ["/mock-interview-start", false, "interviewAssistant"],
    ["/prediction", false, null],
    ["/prediction", true, "interviewAssistant"],
    ["/knowledge/4", false, "dataManagement"],
    ["/me", false, "accountServices"],
    ["/home", true, null],
  ])("%s (signed in %s) opens %s by itself", (path, signedIn, group) => {
    expect(autoOpenGroupFor(path, signedIn)).toBe(group);
  });

  it.each([
    [null, { interviewAssistant: true, dataManagement: true, accountServices: true }],
    ["[]", { interviewAssistant: true, dataManagement: true, accountServices: true }],
    ["not json", { interviewAssistant: true, dataManagement: true, accountServices: true }],
    ['"text"', { interviewAssistant: true, dataManagement: true, accountServices: true }],
    ['{"dataManagement":false,"other":1}', { interviewAssistant: true, dataManagement: false, accountServices: true }],
  ])("stored group state %s", (stored, state) => {
    if (stored !== null) localStorage.setItem(SIDEBAR_GROUPS_STORAGE_KEY, stored);
    expect(readSidebarGroups()).toEqual(state);
  });

  it("writes the whole group state, and storage failures fall back to the defaults", () => {
    writeSidebarGroups({ interviewAssistant: false, dataManagement: true, accountServices: true });
    expect(JSON.parse(localStorage.getItem(SIDEBAR_GROUPS_STORAGE_KEY)!)).toEqual({ interviewAssistant: false, dataManagement: true, accountServices: true });
    const broken = { getItem: () => { throw new Error("denied"); }, setItem: () => { throw new Error("denied"); } } as unknown as Storage;
    expect(readSidebarGroups(broken)).toEqual({ interviewAssistant: true, dataManagement: true, accountServices: true });
    expect(() => writeSidebarGroups({ interviewAssistant: true, dataManagement: true, accountServices: true }, broken)).not.toThrow();
  });
});

describe("content-protection chip", () => {
  it.each([
    [null, "window.screenShareHiddenChecking", "grey"],
    [{ desired: true, effective: true, supported: true, reason: null }, "window.hiddenFromScreenShare", "green"],
    [{ desired: false, effective: false, supported: false, reason: "unsupported_windows_version" }, "window.screenShareHiddenUnsupported", "amber"],
    [{ desired: false, effective: false, supported: true, reason: "apply_failed" }, "window.screenShareHiddenFailed", "amber"],
    [{ desired: false, effective: false, supported: true, reason: null }, "window.screenShareHiddenStatusDisabled", "grey"],
  ])("%o", (status, text, tone) => {
    expect(contentProtectionChip(status)).toEqual({ key: text, tone });
  });
});

describe("formatDuration", () => {
  const en = createUiI18n({ language: "en" });
  const zh = createUiI18n({ language: "zh" });
  it.each([
    [3725, "1 Hour 2 Minute 5 Second", "1 时 2 分 5 秒"],
    [3600, "1 Hour 0 Second", "1 时 0 秒"],
    [5, " 5 Second", " 5 秒"],
    [0, " 0 Second", " 0 秒"],
    [125, " 2 Minute 5 Second", " 2 分 5 秒"],
    [-5, "-5 Second", "-5 秒"],
  ])("%i seconds", (seconds, english, chinese) => {
    expect(formatDuration(seconds, (name) => en.t(name))).toBe(english);
    expect(formatDuration(seconds, (name) => zh.t(name))).toBe(chinese);
  });
});
