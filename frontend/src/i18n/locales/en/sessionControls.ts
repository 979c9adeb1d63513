/**
 * Texts of the session page's controls: the AI tool switches and their menu,
 * the fast-response setting, the header and the status strip. Merged into
 * the "interview" group of the English tree.
 */
export const sessionControlsInterview = {
  codeInterpreterEnabledNotice: "Code interpreter is on. Deep think was switched on with it and the calculator off.",
  fastResponse: {
    unavailable: "Fast response is not available right now. Please try again later.",
  },
};
