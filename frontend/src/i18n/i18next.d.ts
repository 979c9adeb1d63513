import "i18next";
import type { EnglishTextTree } from "./locales/en";

declare module "i18next" {
  interface CustomTypeOptions {
    defaultNS: "translation";
    resources: { translation: EnglishTextTree };
    returnNull: false;
  }
}
