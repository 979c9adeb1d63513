/**
 * Both shipped trees at once, for the checks that compare them (keys,
 * placeholders, usage) and for tests that build a text instance with trees of
 * their own. The application itself loads a language's tree only when it
 * needs it (see `loadUiTexts` in ./index.ts).
 */
import { en } from "./locales/en";
import { zh } from "./locales/zh";

export const uiResources = {
  zh: { translation: zh },
  en: { translation: en },
} as const;
