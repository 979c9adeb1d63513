import type { breadcrumbs as english } from "../en/breadcrumbs";
import type { UiTextTree } from "../../types";

export const breadcrumbs = {
  home: "首页",
  resume: "简历管理",
  resumeDetail: "简历详情",
  interview: "面试记录",
  interviewDetail: "面试详情",
  writtenTest: "笔试记录",
  writtenTestDetail: "笔试详情",
  copilot: "面试助手",
  mockInterview: "模拟面试",
  mockInterviewDetail: "模拟面试详情",
  mockInterviewStart: "开始模拟面试",
  knowledge: "知识库",
  knowledgeDetail: "知识库详情",
  hotwords: "热词管理",
  hotwordsDetail: "热词详情",
  sync: "同步查看",
  share: "邀请好友",
  clientDownload: "下载客户端",
  me: "我的",
} satisfies UiTextTree<typeof english>;
