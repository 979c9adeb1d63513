import type { mobileTabs as english } from "../en/mobileTabs";
import type { UiTextTree } from "../../types";

export const mobileTabs = {
  home: "首页",
  copilot: "助手",
  me: "我的",
} satisfies UiTextTree<typeof english>;
