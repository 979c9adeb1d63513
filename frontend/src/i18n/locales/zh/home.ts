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

export const home: UiTextTree<typeof English.home> = {
  eyebrow: "你的面试助手",
  welcome: "欢迎回来，{{username}}",
  welcomeGuest: "欢迎使用 Brindlow",
  guestName: "访客",
  start: "开始",
  motivational: {
    phrases: [
      "每一次面试都是下一次的练习。",
      "准备会把紧张变成自信。",
      "回答对方问的问题，然后停下。",
      "你的经历就是你最好的故事。",
      "从容的停顿胜过仓促的回答。",
      "每天的小进步，终会换来录用。",
      "比任何人都了解你的简历。",
      "好奇是优势：多提好问题。",
      "清晰的思路带来清晰的回答。",
      "被拒绝是信息，不是定论。",
      "你被邀请，是因为他们看到了潜力。",
      "大声练习，说出来和想的不一样。",
      "具体的例子胜过笼统的说法。",
      "深呼吸，认真听，再回答。",
      "追求进步，而非完美。",
      "展示你如何思考，而不只是你知道什么。",
      "今天的努力是明天的从容。",
      "做那个你自己也会录用的候选人。",
      "每个问题都是展示自己的机会。",
      "自信来自充分的准备。",
    ],
  },
  sections: { start: "开始会话", prepare: "准备", quickAccess: "快捷入口" },
  features: {
    aiInterview: { title: "面试助手", description: "听取面试官的问题并实时给出参考回答，不会出现在屏幕共享中。" },
    aiWrittenTest: { title: "笔试助手", description: "根据截图解答笔试和在线测评题目。" },
    mockInterview: { title: "模拟面试", description: "和 AI 面试官开口练习，并获得报告。" },
    resumeManagement: { title: "简历", description: "保存简历，让回答贴合你的经历。" },
    knowledgeBase: { title: "知识库", description: "添加自己的笔记和答案，供助手使用。" },
    prediction: { description: "查看某个职位可能会问到的问题。" },
    interviewRecord: { title: "面试记录" },
  },
  mobileFeatures: {
    aiInterview: { title: "面试", description: "面试中实时回答。" },
    aiWrittenTest: { title: "笔试", description: "根据截图解答。" },
    mockInterview: { title: "模拟面试", description: "和 AI 练习。" },
    resumeManagement: { description: "你的简历。" },
    knowledgeBase: { description: "你的笔记和答案。" },
    prediction: { description: "可能的问题。" },
  },
  quickAccess: { assessments: "笔试记录", mock: "模拟面试", desktop: "下载桌面客户端" },
  contactSupport: {
    button: "联系客服",
    title: "联系客服",
    description: "有问题、遇到故障或有建议？每条消息我们都会回复。",
    email: "邮箱",
    wecom: "也可以扫码添加客服企业微信。",
    qrAlt: "客服二维码",
  },
};

