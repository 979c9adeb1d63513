import type { resume as english } from "../en/resume";
import type { UiTextTree } from "../../types";

export const resume = {
  prediction: {
    title: "面试题预测",
  },
  diagnosis: {
    title: "简历诊断",
    history: {
      dialogTitle: "诊断历史",
    },
    historyDetail: {
      title: "诊断详情",
    },
  },
} satisfies UiTextTree<typeof english>;
