import type { hotwords as english } from "../en/hotwords";
import type { UiTextTree } from "../../types";

export const hotwords = {
  dialog: {
    createTitle: "新建热词组",
  },
} satisfies UiTextTree<typeof english>;
