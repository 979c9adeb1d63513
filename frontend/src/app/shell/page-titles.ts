import type { TFunction } from "i18next";
import { uiKey, type UiTextKey } from "@/i18n";

/** A page title: an interface-text key (with a default text), or a text shown as it is. */
export type PageTitle = { key: UiTextKey; defaultValue?: string } | { text: string };

/** Shown for the preparation-guide pages when their key does not resolve. */
export const PREDICTION_TITLE_DEFAULT = "面试押题";

const key = (name: UiTextKey): PageTitle => ({ key: name });
const PREDICTION: PageTitle = { key: uiKey("nav.prediction"), defaultValue: PREDICTION_TITLE_DEFAULT };

const EXACT_TITLES: Readonly<Record<string, PageTitle>> = {
  "/home": key(uiKey("breadcrumbs.home")),
  "/resume": key(uiKey("breadcrumbs.resume")),
  "/interview": key(uiKey("breadcrumbs.interview")),
  "/written-test": key(uiKey("breadcrumbs.writtenTest")),
  "/copilot": key(uiKey("breadcrumbs.copilot")),
  "/mock-interview": key(uiKey("breadcrumbs.mockInterview")),
  "/mock-interview-record": key(uiKey("breadcrumbs.mockInterview")),
  "/mock-interview-start": key(uiKey("breadcrumbs.mockInterview")),
  "/prediction": PREDICTION,
  "/knowledge": key(uiKey("breadcrumbs.knowledge")),
  "/knowledge/create": key(uiKey("knowledge.createGroup")),
  "/hotwords": key(uiKey("breadcrumbs.hotwords")),
  "/hotwords/create": key(uiKey("hotwords.dialog.createTitle")),
  "/interview/start": key(uiKey("interview.startModal.title")),
  "/resume/prediction": key(uiKey("resume.prediction.title")),
  "/resume/diagnose": key(uiKey("resume.diagnosis.title")),
  "/resume/diagnosis-history": key(uiKey("resume.diagnosis.history.dialogTitle")),
  "/resume/diagnosis-detail": key(uiKey("resume.diagnosis.historyDetail.title")),
  "/share": key(uiKey("breadcrumbs.share")),
  "/client-download": key(uiKey("breadcrumbs.clientDownload")),
  "/me": key(uiKey("breadcrumbs.me")),
};

const below = (prefix: string, path: string) => new RegExp(`^${prefix}/\\d+$`).test(path);

/**
 * The title of a page by its path, first match wins. `writtenTestSession` is
 * true when the current address lies below "/interview/" with `source`
 * "written-test".
 */
export function pageTitleFor(path: string, writtenTestSession: boolean): PageTitle {
  if (below("/resume", path)) return key(uiKey("breadcrumbs.resumeDetail"));
  if (writtenTestSession) {
    if (path === "/interview") return key(uiKey("breadcrumbs.writtenTest"));
    if (below("/interview", path)) return key(uiKey("breadcrumbs.writtenTestDetail"));
  }
  if (below("/interview", path)) return key(uiKey("breadcrumbs.interviewDetail"));
  if (below("/written-test", path)) return key(uiKey("breadcrumbs.writtenTestDetail"));
  if (below("/mock-interview-record", path)) return key(uiKey("breadcrumbs.mockInterviewDetail"));
  if (path === "/mock-interview-start") return key(uiKey("breadcrumbs.mockInterviewStart"));
  if (below("/prediction", path)) return PREDICTION;
  if (path.startsWith("/mock-interview/")) {
    try {
      return { text: decodeURIComponent(path.slice("/mock-interview/".length)) };
    } catch {
      return key(uiKey("breadcrumbs.mockInterviewDetail"));
    }
  }
  if (below("/knowledge", path)) return key(uiKey("breadcrumbs.knowledgeDetail"));
  if (below("/hotwords", path)) return key(uiKey("breadcrumbs.hotwordsDetail"));
  if (path.startsWith("/sync")) return key(uiKey("breadcrumbs.sync"));
  return EXACT_TITLES[path] ?? { text: path };
}

type Translate = (key: string, options?: { defaultValue: string }) => string;

/** The title's text in the current interface language. */
export function pageTitleText(title: PageTitle, t: TFunction): string {
  if ("text" in title) return title.text;
  // A plain signature: the typed one, with a default value and a large key union, is too deep for the checker.
  const translate = t as unknown as Translate;
  return title.defaultValue === undefined ? translate(title.key) : translate(title.key, { defaultValue: title.defaultValue });
}
