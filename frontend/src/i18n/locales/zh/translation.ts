/** 问题和回答旁边的翻译所用的文本。 */
export const translationView = {
  original: "原文",
  label: "译文（{{language}}）",
  failed: "翻译失败",
  waiting: "正在翻译…",
  waitingForAnswer: "回答完成后显示译文。",
  listening: "问题结束后显示译文。",
};
