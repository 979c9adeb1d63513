import type { interview as english } from "../en/interview";
import type { UiTextTree } from "../../types";

export const interview = {
  loading: "加载中...",
  startModal: {
    title: "开始面试",
  },
} satisfies UiTextTree<typeof english>;
