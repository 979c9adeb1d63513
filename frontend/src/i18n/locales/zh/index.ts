import type { EnglishTextTree } from "../en";
import type { UiTextTree } from "../../types";
import { mergeTexts } from "../../merge";
import { nav } from "./nav";
import { navGroups } from "./navGroups";
import { mobileTabs } from "./mobileTabs";
import { breadcrumbs } from "./breadcrumbs";
import { buttons } from "./buttons";
import { auth } from "./auth";
import { dialog } from "./dialog";
import { user } from "./user";
import { aria } from "./aria";
import { common } from "./common";
import { window } from "./window";
import { interview } from "./interview";
import { liveAnswersCommon, liveAnswersInterfaceText, liveAnswersInterview } from "./liveAnswers";
import { resume } from "./resume";
import { knowledge, knowledgeInterfaceText } from "./knowledge";
import { hotwords } from "./hotwords";
import { error } from "./error";
import { clientErrors } from "./clientErrors";
import { sessionInterfaceText, sessionInterview, sessionInterviewDetail, sessionStartModal, writtenTest } from "./session";
import { imageQuestionsInterfaceText, imageQuestionsInterview } from "./imageQuestions";
import { sessionControlsInterview } from "./sessionControls";
import { syncClientErrors, syncInterfaceText, syncInterview } from "./sync";
import { translationView } from "./translation";
import { home, mobileCopilot } from "./home";
import { mePage } from "./me";
import { desktopDownload, recordList, recordsCommon, recordsInterview, recordsWrittenTest } from "./records";
import { predictionInterfaceText } from "./prediction";
import { mockInterview, mockInterviewInterfaceText } from "./mockInterview";
import { clientDownload, share } from "./share";
import { settings, shortcuts, shortcutsInterview, shortcutsWindow } from "./shortcuts";

/** The Chinese text tree: the same namespaces, in the same order, with the same keys. */
export const zh = {
  nav,
  navGroups,
  mobileTabs,
  breadcrumbs,
  buttons,
  auth,
  dialog,
  user,
  aria,
  common: mergeTexts("common", common, liveAnswersCommon, recordsCommon),
  window: mergeTexts("window", window, shortcutsWindow),
  shortcuts,
  settings,
  interview: mergeTexts(
    "interview",
    interview,
    recordsInterview,
    liveAnswersInterview,
    sessionInterview,
    { detail: sessionInterviewDetail, startModal: sessionStartModal, translation: translationView },
    imageQuestionsInterview,
    sessionControlsInterview,
    syncInterview,
    shortcutsInterview,
  ),
  writtenTest: mergeTexts("writtenTest", writtenTest, recordsWrittenTest),
  recordList,
  mobileCopilot,
  home,
  mePage,
  desktopDownload,
  mockInterview,
  share,
  clientDownload,
  interfaceText: mergeTexts("interfaceText", liveAnswersInterfaceText, sessionInterfaceText, imageQuestionsInterfaceText, knowledgeInterfaceText, syncInterfaceText, predictionInterfaceText, mockInterviewInterfaceText),
  resume,
  knowledge,
  hotwords,
  // The client errors' texts are kept apart and live under error.client.
  error: mergeTexts("error", error, { client: clientErrors }, { client: syncClientErrors }),
} satisfies UiTextTree<EnglishTextTree>;
