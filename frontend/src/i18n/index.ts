import i18next, { type i18n as I18nInstance, type Resource } from "i18next";
import { initReactI18next } from "react-i18next";
import { en, type EnglishTextTree } from "./locales/en";
import { zh } from "./locales/zh";
import type { UiTextPaths } from "./types";

export type UiLanguage = "zh" | "en";
export const UI_LANGUAGES: readonly UiLanguage[] = ["zh", "en"];
export const UI_LANGUAGE_STORAGE_KEY = "brindlow_ui_language";
export const FALLBACK_UI_LANGUAGE: UiLanguage = "en";

/** Both trees, registered as the single default namespace "translation" of each language. */
export const uiResources = {
  zh: { translation: zh },
  en: { translation: en },
} as const;

/** A dotted key of the English tree ("common.save"). */
export type UiTextKey = UiTextPaths<EnglishTextTree>;

/**
 * Names a key held in data (a table of options, a map of states) rather than
 * passed to `t` directly; the type checks it and the key-usage test finds it.
 */
export function uiKey<K extends UiTextKey>(key: K): K {
  return key;
}

/** "zh" for "zh", "zh-CN", "ZH_tw" …; "en" for everything else, empty and missing included. */
export function normalizeUiLanguage(value: unknown): UiLanguage {
  return typeof value === "string" && /^zh(?:[-_]|$)/i.test(value) ? "zh" : "en";
}

/** The stored choice, else the browser's language, else "en"; any storage failure gives "en". */
export function initialUiLanguage(): UiLanguage {
  try {
    const stored = window.localStorage.getItem(UI_LANGUAGE_STORAGE_KEY);
    if (stored) return normalizeUiLanguage(stored);
    return normalizeUiLanguage(typeof navigator === "undefined" ? undefined : navigator.language);
  } catch {
    return FALLBACK_UI_LANGUAGE;
  }
}

/** Marks the document's language and stores the choice (storage failures are ignored). */
export function applyUiLanguage(code: string): void {
  const language = normalizeUiLanguage(code);
  document.documentElement.lang = language === "zh" ? "zh-CN" : "en";
  try {
    window.localStorage.setItem(UI_LANGUAGE_STORAGE_KEY, language);
  } catch {
    // Not stored: the choice holds for this page only.
  }
}

export interface CreateUiI18nOptions {
  resources?: Resource;
  language?: UiLanguage;
}

/**
 * Creates and initialises (synchronously) a text instance: English fallback,
 * a key missing in both languages resolves to the key itself, placeholder
 * values inserted as they are (React escapes them when it renders; nothing
 * renders them as HTML), no plural forms in the texts, no debug output. Every
 * language change marks the document and stores the choice.
 */
export function createUiI18n(options: CreateUiI18nOptions = {}): I18nInstance {
  const language = options.language ?? initialUiLanguage();
  const instance = i18next.createInstance();
  instance.use(initReactI18next);
  void instance.init({
    resources: options.resources ?? (uiResources as unknown as Resource),
    lng: language,
    fallbackLng: FALLBACK_UI_LANGUAGE,
    supportedLngs: [...UI_LANGUAGES],
    defaultNS: "translation",
    ns: ["translation"],
    // Keys are dotted paths only; a colon in a key is no namespace separator.
    nsSeparator: false,
    interpolation: { escapeValue: false, skipOnVariables: true },
    returnNull: false,
    returnEmptyString: true,
    initAsync: false,
    debug: false,
    react: { bindI18n: "languageChanged", useSuspense: false },
  });
  instance.on("languageChanged", applyUiLanguage);
  applyUiLanguage(language);
  return instance;
}

/** The application's text instance, created when this module is first loaded. */
export const i18n = createUiI18n();
