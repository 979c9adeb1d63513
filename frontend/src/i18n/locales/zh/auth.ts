import type { auth as english } from "../en/auth";
import type { UiTextTree } from "../../types";

export const auth = {
  loginRequired: "登录后继续",
  loginDescription: "登录以使用完整功能。",
  loginAction: "立即登录",
} satisfies UiTextTree<typeof english>;
