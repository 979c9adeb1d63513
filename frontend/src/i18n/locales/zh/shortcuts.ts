import type { UiTextTree } from "../../types";
import type { settings as enSettings, shortcuts as en, shortcutsInterview as enInterview, shortcutsWindow as enWindow } from "../en/shortcuts";

export const shortcuts = {
  title: "快捷键",
  resetToDefault: "恢复默认",
  increaseOpacity: "提高不透明度",
  decreaseOpacity: "降低不透明度",
  screenshot: "全屏截图",
  autoScreenshot: "自动截图",
  multiImage: "多图提问",
  pauseResume: "暂停 / 继续",
  deepThinkToggle: "开关深度思考",
  ttsToggle: "开关朗读",
  pageScrollUp: "回答向上滚动",
  pageScrollDown: "回答向下滚动",
  scope: {
    global: "全局",
    interview: "面试中",
  },
  duplicate: "该组合已被其他操作使用",
  registrationFailed: "不可用：该组合已被其他程序占用",
  status: {
    invalid: "不是有效的组合",
    desktopOnly: "仅桌面客户端可用",
    interviewPageOnly: "在面试页面生效",
    available: "已生效",
  },
} satisfies UiTextTree<typeof en>;

export const settings = {
  shortcutPlaceholder: "请按下组合键",
} satisfies UiTextTree<typeof enSettings>;

export const shortcutsWindow = {
  clickThrough: "鼠标穿透",
  moveUp: "窗口上移",
  moveDown: "窗口下移",
  moveLeft: "窗口左移",
  moveRight: "窗口右移",
  toggleMainWindow: "显示或隐藏窗口",
  showIconsBeforeChangingRecovery: "请先显示图标，再修改用于找回窗口的快捷键。",
  clickThroughProtectionConflict: "未开启鼠标穿透：开启后窗口无法在屏幕共享中保持隐藏。",
} satisfies UiTextTree<typeof enWindow>;

export const shortcutsInterview = {
  shortcutGuide: {
    title: "快捷键",
    emptyContent: "还没有问题。听到或截取的内容会显示在这里。",
    tripleClick: "区域截图（在两个角各三击）",
    desktopOnly: "截图、区域截图、朗读和滚动需要桌面客户端。",
    status: {
      active: "已生效",
    },
    tripleClickStatus: {
      inactive: "未开启",
      ready: "就绪",
      waitingSecondPoint: "已标记第一个角",
      error: "失败",
      permissionRequired: "需要权限",
    },
  },
} satisfies UiTextTree<typeof enInterview>;
