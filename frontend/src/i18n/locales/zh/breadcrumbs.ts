import type { breadcrumbs as english } from "../en/breadcrumbs";
import type { UiTextTree } from "../../types";

export const breadcrumbs = {
  home: "首页",
} satisfies UiTextTree<typeof english>;
