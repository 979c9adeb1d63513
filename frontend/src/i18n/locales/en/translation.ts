/** Texts of the translation shown beside questions and answers. */
export const translationView = {
  original: "Original",
  label: "Translation ({{language}})",
  failed: "Translation failed",
  waiting: "Translating…",
  waitingForAnswer: "The translation follows when the answer is complete.",
  listening: "The translation follows when the question is complete.",
};
