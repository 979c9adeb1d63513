/** The recognition languages of the interview form. */
import type { RecognitionLanguage } from "@/services/api-endpoint-hooks";

export interface RecognitionLanguageOption {
  label: string;
  description?: string;
  code: string;
  name: string;
}

export const recognitionLanguageCodes = ["zh-CN", "en-US", "yue-CN", "ja-JP", "ko-KR", "fr-FR", "de-DE", "ru-RU", "it-IT", "es-MX", "nl-NL"] as const;
export const defaultRecognitionLanguageCode = "en-US";
export const defaultLanguageName = "英文";

export const builtInRecognitionLanguages: RecognitionLanguage[] = [
  { name: "中文", name_en: "Chinese", code: "zh-CN" },
  { name: "英文", name_en: "English", code: "en-US" },
  { name: "粤语", name_en: "Cantonese", code: "yue-CN" },
];

const rank = (code: string) => (code === "en-US" ? 0 : code === "yue-CN" ? 2 : 1);

export function toRecognitionLanguageOptions(languages: readonly RecognitionLanguage[], uiLanguage: string): RecognitionLanguageOption[] {
  const chinese = uiLanguage.startsWith("zh");
  return languages
    .filter((l) => (recognitionLanguageCodes as readonly string[]).includes(l.code))
    .map((l, index) => ({ l, index }))
    .sort((a, b) => rank(a.l.code) - rank(b.l.code) || a.index - b.index)
    .map(({ l }) => ({
      label: !chinese && l.name_en ? l.name_en : l.name,
      description: !chinese && l.description_en ? l.description_en : l.description,
      code: l.code,
      name: l.name,
    }));
}

const englishNames: Record<string, string> = {
  中文: "Chinese",
  英文: "English",
  英语: "English",
  粤语: "Cantonese",
  日语: "Japanese",
  韩语: "Korean",
  法语: "French",
  德语: "German",
  俄语: "Russian",
  意大利语: "Italian",
  西班牙语: "Spanish",
  荷兰语: "Dutch",
};

export function localizedLanguageName(name: string | null | undefined, uiLanguage: string): string {
  if (!name) return "-";
  if (uiLanguage.startsWith("zh")) return name;
  return englishNames[name] ?? name;
}
