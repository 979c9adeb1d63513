import type { window as english } from "../en/window";
import type { UiTextTree } from "../../types";

export const window = {
  appearance: "外观",
  appearanceDescription: "选择浅色或深色界面。",
  lightTheme: "浅色",
  darkTheme: "深色",
} satisfies UiTextTree<typeof english>;
