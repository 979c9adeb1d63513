import type { buttons as english } from "../en/buttons";
import type { UiTextTree } from "../../types";

export const buttons = {
  startInterview: "开始面试",
  interviewShort: "面试",
  startWrittenTest: "开始笔试",
  assessmentShort: "笔试",
  userManual: "使用手册",
  logout: "退出登录",
  collapseSidebar: "收起侧边栏",
  expandSidebar: "展开侧边栏",
  expandAll: "全部展开",
  collapse: "收起",
} satisfies UiTextTree<typeof english>;
