import i18next, { type BackendModule, type i18n as I18nInstance, type Resource, type ResourceKey } from "i18next";
import { initReactI18next } from "react-i18next";
import type { EnglishTextTree } from "./locales/en";
import type { UiTextPaths } from "./types";

export type UiLanguage = "zh" | "en";
export const UI_LANGUAGES: readonly UiLanguage[] = ["zh", "en"];
export const UI_LANGUAGE_STORAGE_KEY = "brindlow_ui_language";
export const FALLBACK_UI_LANGUAGE: UiLanguage = "en";

/**
 * Each language's tree is a chunk of its own, loaded when the language is
 * first needed: a page starts with the texts of its language only (plus the
 * English fallback when it starts in Chinese), and a switch loads the other
 * language before the texts change. Every tree is registered as the single
 * default namespace "translation" of its language.
 */
const uiTextLoaders: Record<UiLanguage, () => Promise<ResourceKey>> = {
  en: () => import("./locales/en").then((module) => module.en),
  zh: () => import("./locales/zh").then((module) => module.zh),
};

/** The trees loaded so far; a tree is loaded once and shared by every text instance. */
const loadedUiTexts = new Map<UiLanguage, ResourceKey>();

function isUiLanguage(value: string): value is UiLanguage {
  return (UI_LANGUAGES as readonly string[]).includes(value);
}

/** Loads the trees of `languages` (once each). */
export async function loadUiTexts(languages: readonly UiLanguage[]): Promise<void> {
  await Promise.all(
    languages.map(async (language) => {
      if (!loadedUiTexts.has(language)) loadedUiTexts.set(language, await uiTextLoaders[language]());
    }),
  );
}

/**
 * Hands i18next the shipped trees. A tree already loaded is handed over at
 * once (the instance is then ready as soon as it is created, and a language
 * switch takes effect synchronously); otherwise its chunk is loaded first.
 */
const shippedTexts: BackendModule = {
  type: "backend",
  init() {},
  read(language, _namespace, callback) {
    if (!isUiLanguage(language)) {
      callback(null, {});
      return;
    }
    const loaded = loadedUiTexts.get(language);
    if (loaded) {
      callback(null, loaded);
      return;
    }
    loadUiTexts([language]).then(
      () => callback(null, loadedUiTexts.get(language) ?? {}),
      (error: unknown) => callback(error instanceof Error ? error.message : String(error), false),
    );
  },
};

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
  /** Trees to use instead of the shipped ones (tests). */
  resources?: Resource;
  language?: UiLanguage;
}

export interface UiI18n {
  instance: I18nInstance;
  /** Settles once the texts of the start language (and its fallback) are there. */
  ready: Promise<unknown>;
}

/**
 * Creates and initialises a text instance: English fallback, a key missing in
 * both languages resolves to the key itself, placeholder values inserted as
 * they are (React escapes them when it renders; nothing renders them as
 * HTML), no plural forms in the texts, no debug output. Every language change
 * marks the document and stores the choice. Given trees are there at once;
 * the shipped ones are loaded language by language (`createUiI18nWithReady`
 * says when the start language's are there).
 */
export function createUiI18n(options: CreateUiI18nOptions = {}): I18nInstance {
  return createUiI18nWithReady(options).instance;
}

export function createUiI18nWithReady(options: CreateUiI18nOptions = {}): UiI18n {
  const language = options.language ?? initialUiLanguage();
  const instance = i18next.createInstance();
  instance.use(initReactI18next);
  if (!options.resources) instance.use(shippedTexts);
  const ready = instance.init({
    ...(options.resources ? { resources: options.resources } : {}),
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
  return { instance, ready };
}

const application = createUiI18nWithReady();

/** The application's text instance, created when this module is first loaded. */
export const i18n = application.instance;

/** Settles once the application's texts of its start language are there (the first render waits for it). */
export const uiTextsReady: Promise<unknown> = application.ready;
