import type { UiTextTree } from "../../types";
import type * as English from "../en/home";

/** 首页和助手入口页的文字。 */
const copilotDescriptions = {
  interview: {
    chooseMode: "选择面试在哪里进行。",
    modeOne: { description: "在面试所用的电脑上运行助手：听到通话、读取屏幕，并在屏幕共享中隐藏。" },
    modeTwo: { description: "把手机放在电脑旁：通过麦克风收听，在手机上显示回答。" },
    recordsHint: "回顾以往面试的问题和回答。",
  },
  writtenDescription: "笔试和在线测评在桌面客户端中进行。",
  written: {
    desktop: { description: "桌面客户端从屏幕读取题目，并在考试进行时给出答案。" },
    review: { description: "回顾以往测评的答案。" },
  },
  mockDescription: "在真正面试前和 AI 面试官练习。",
  mock: {
    practice: { description: "AI 面试官按你的职位提问；开口回答并获得反馈。" },
    records: { description: "查看模拟面试的报告。" },
  },
};

export const mobileCopilot: UiTextTree<typeof English.mobileCopilot> = {
  title: "AI 助手",
  subtitle: "面试、测评和练习都在这里。",
  tabs: { interview: "面试", written: "笔试", mock: "模拟" },
  interviewTitle: "面试助手",
  writtenTitle: "笔试助手",
  mockTitle: "模拟面试",
  badges: { desktopRecommended: "推荐桌面端", mobileRecommended: "手机可用", quickPractice: "快速练习" },
  downloadClient: "复制桌面客户端链接",
  startInterview: "开始面试",
  mockPractice: "开始练习",
  viewInterviewRecords: "面试记录",
  viewWrittenRecords: "笔试记录",
  viewMockRecords: "模拟面试记录",
  ...copilotDescriptions,
  interview: {
    ...copilotDescriptions.interview,
    modeOne: { ...copilotDescriptions.interview.modeOne, title: "在这台电脑上", pointOne: "收听系统音频和麦克风", pointTwo: "截图提问，窗口在共享中隐藏" },
    modeTwo: { ...copilotDescriptions.interview.modeTwo, title: "在手机上", pointOne: "无需安装", pointTwo: "通过手机麦克风收听" },
  },
  written: {
    ...copilotDescriptions.written,
    desktop: { ...copilotDescriptions.written.desktop, title: "在桌面客户端中", pointOne: "一键截图提问", pointTwo: "答案在考试旁实时显示" },
  },
  mock: {
    ...copilotDescriptions.mock,
    practice: { ...copilotDescriptions.mock.practice, title: "和 AI 练习", pointOne: "按你的职位出题", pointTwo: "每场结束都有报告" },
  },
  compact: {
    interview: {
      chooseMode: "选择模式。",
      modeOne: { description: "最适合面试所用的电脑。" },
      modeTwo: { description: "用手机麦克风收听。" },
      recordsHint: "以往的面试。",
    },
    writtenDescription: "在桌面客户端中进行。",
    written: { desktop: { description: "从屏幕读取题目。" }, review: { description: "以往的测评。" } },
    mockDescription: "和 AI 面试官练习。",
    mock: { practice: { description: "开口回答，获得反馈。" }, records: { description: "模拟面试报告。" } },
  },
};
