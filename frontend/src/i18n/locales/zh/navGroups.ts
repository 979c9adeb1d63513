import type { navGroups as english } from "../en/navGroups";
import type { UiTextTree } from "../../types";

export const navGroups = {
  accountServices: "账户服务",
  interviewAssistant: "面试助手",
  dataManagement: "资料管理",
} satisfies UiTextTree<typeof english>;
