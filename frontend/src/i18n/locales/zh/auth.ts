import type { auth as english } from "../en/auth";
import type { UiTextTree } from "../../types";

export const auth = {
  publicTitle: "可以先浏览主要功能",
  publicDescription: "功能介绍、入口、公告和个人服务概览都可以先查看。",
  loginRequired: "登录后继续",
  loginDescription: "登录以使用完整功能。",
  loginToView: "登录查看",
  loginAction: "立即登录",
} satisfies UiTextTree<typeof english>;
