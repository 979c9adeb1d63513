import type { nav as english } from "../en/nav";
import type { UiTextTree } from "../../types";

export const nav = {
  home: "首页",
  share: "邀请好友",
  interview: "面试记录",
  writtenTest: "笔试记录",
  mockInterview: "模拟面试",
  prediction: "面试押题",
  resume: "简历管理",
  knowledge: "知识库",
  hotwords: "热词管理",
  clientDownload: "下载客户端",
} satisfies UiTextTree<typeof english>;
