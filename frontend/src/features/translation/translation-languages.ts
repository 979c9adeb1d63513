/** The languages answers and questions can be translated into, and their labels. */
import { uiKey, type UiTextKey } from "@/i18n";

/** Target languages, in the order the pickers list them. */
export const translationLanguageCodes = ["zh-CN", "en", "ja", "ko", "fr", "de", "es", "it", "ru", "nl"] as const;
export type TranslationLanguageCode = (typeof translationLanguageCodes)[number];

export const translationLanguageLabels: Record<TranslationLanguageCode, UiTextKey> = {
  "zh-CN": uiKey("interview.translation.languages.zh-CN"),
  en: uiKey("interview.translation.languages.en"),
  ja: uiKey("interview.translation.languages.ja"),
  ko: uiKey("interview.translation.languages.ko"),
  fr: uiKey("interview.translation.languages.fr"),
  de: uiKey("interview.translation.languages.de"),
  es: uiKey("interview.translation.languages.es"),
  it: uiKey("interview.translation.languages.it"),
  ru: uiKey("interview.translation.languages.ru"),
  nl: uiKey("interview.translation.languages.nl"),
};
