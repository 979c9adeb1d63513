import type { EnglishTextTree } from "../en";
import type { UiTextTree } from "../../types";
import { breadcrumbs } from "./breadcrumbs";
import { common } from "./common";
import { window } from "./window";

/** The Chinese text tree: the same namespaces, in the same order, with the same keys. */
export const zh = {
  breadcrumbs,
  common,
  window,
} satisfies UiTextTree<EnglishTextTree>;
