import type { user as english } from "../en/user";
import type { UiTextTree } from "../../types";

export const user = {
  profile: "个人资料",
  settings: "设置",
  logout: "退出登录",
} satisfies UiTextTree<typeof english>;
