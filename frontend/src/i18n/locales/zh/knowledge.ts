import type { knowledge as english } from "../en/knowledge";
import type { UiTextTree } from "../../types";

export const knowledge = {
  createGroup: "新建知识库",
} satisfies UiTextTree<typeof english>;
