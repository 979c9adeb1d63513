import type { clientErrors as english } from "../en/clientErrors";
import type { UiTextTree } from "../../types";

export const clientErrors = {
  audioCaptureFailed: "音频采集失败，请检查设备权限后重试",
  displayAudioMissing: "共享的屏幕没有声音。请重新共享屏幕或标签页，并打开音频共享。",
  audioContextSuspended: "音频处理无法启动，请点击窗口任意位置后重试。",
  speechServiceFailed: "语音识别服务连接失败，请重试",
  answerStreamInterrupted: "回答尚未完成，连接已中断，请重新提问。",
} satisfies UiTextTree<typeof english>;
