export * from "./translation-stream";
export * from "./translation-segments";
export * from "./translation-store";
export { TranslationProvider, TranslatedBlock, useTranslationStore, type TranslationProviderProps, type TranslatedBlockProps } from "./translation-view";
