import type { window as english } from "../en/window";
import type { UiTextTree } from "../../types";

export const window = {
  appearance: "外观",
  appearanceDescription: "选择浅色或深色界面。",
  lightTheme: "浅色",
  darkTheme: "深色",
  screenShareHiddenChecking: "正在检测防录屏状态",
  hiddenFromScreenShare: "已对屏幕共享隐藏",
  screenShareHiddenUnsupported: "当前系统不支持防录屏",
  screenShareHiddenFailed: "防录屏设置失败",
  screenShareHiddenStatusDisabled: "屏幕共享可见",
  screenShareHiddenUnsupportedDescription: "当前系统无法让窗口在屏幕共享中隐藏，共享屏幕时对方可能看到它。",
  screenShareHiddenFailedDescription: "窗口未能在屏幕共享中隐藏，共享屏幕时对方可能看到它。",
  clickThroughStatusEnabled: "鼠标穿透已开启",
  clickThroughStatusDisabled: "鼠标穿透已关闭",
  titlebarLabel: "窗口控制",
  titlebarMinimize: "最小化",
  titlebarMaximize: "最大化",
  titlebarRestore: "还原",
  titlebarClose: "关闭",
} satisfies UiTextTree<typeof english>;
