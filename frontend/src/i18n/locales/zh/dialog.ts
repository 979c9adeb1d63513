import type { dialog as english } from "../en/dialog";
import type { UiTextTree } from "../../types";

export const dialog = {
  logoutTitle: "您确定要退出登录吗？",
  logoutDescription: "此操作将退出您的帐户，并需要您重新登录。",
  cancel: "取消",
  confirm: "确认",
} satisfies UiTextTree<typeof english>;
