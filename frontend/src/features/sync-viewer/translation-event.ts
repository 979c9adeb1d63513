/** The window event through which the viewer hands sync translations to the translation layer. */
export const translationUpdateEvent = "interview-translation-update";
