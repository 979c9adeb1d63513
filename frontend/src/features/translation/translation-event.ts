/** The window event through which the sync viewer hands its translations to the translation layer. */
export const translationUpdateEvent = "interview-translation-update";
