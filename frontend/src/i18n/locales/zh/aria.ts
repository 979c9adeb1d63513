import type { aria as english } from "../en/aria";
import type { UiTextTree } from "../../types";

export const aria = {
  sidebarNavigation: "主导航",
  mobileTabNavigation: "主要板块",
  openMenu: "打开导航菜单",
} satisfies UiTextTree<typeof english>;
