import type { UiTextTree } from "../../types";
import type { imageQuestionsInterfaceText as en, imageQuestionsInterview as enInterview } from "../en/imageQuestions";

export const imageQuestionsInterview = {
  errors: {
    imageUploadFailed: "图片上传失败",
  },
  detail: {
    screenshotFailed: "截图失败:",
    accessibilityPermissionRequired: "三击截图需要辅助功能权限，请在系统设置中授权后重试",
  },
  shortcutGuide: {
    status: {
      capturing: "截图中",
    },
  },
  fullScreenshot: "全屏截图",
  multiImageStarted: "已进入多图提问，继续截图，完成后点击“完成并提问”",
  multiImageUploadingWait: "还有 {{count}} 张图片上传中，请稍后再完成",
  multiImageEmptyExit: "未收集图片，已退出多图模式",
  multiImageQuestion: "多图提问",
  multiImageCompleteAndAsk: "完成并提问",
  multiImageExit: "退出多图",
  multiImageUploadingButton: "上传中...",
  multiImageCountBadge: "{{count}}张",
  multiImageUploadingHint: "{{count}} 张图片上传中，请稍等",
  multiImageCollectingHint: "继续截图，完成后点击“完成并提问”或按 {{shortcut}}",
  autoScreenshotStarted: "自动截图已开启，间隔 {{interval}} 秒",
  autoScreenshotStopped: "自动截图已关闭",
  autoScreenshotMultiImageConflict: "多图模式和自动截图不能同时开启",
  autoScreenshotToggle: "自动截图",
  tripleClick: {
    firstCornerSet: "已记录第一个角，请在区域的对角再三击。",
    capturingRegion: "正在截取区域…",
  },
} satisfies UiTextTree<typeof enInterview>;

export const imageQuestionsInterfaceText = {
  remoteScreenshotReceived: "已收到跨端全屏截图请求",
  screenshotBusy: "截图正在处理中，已忽略重复请求",
  visionUnavailable: "无法连接到Vision服务，请尝试重新上传截图",
  analysisStopped: "手动中止Vision API连接",
} satisfies UiTextTree<typeof en>;
