/**
 * Texts of the session page's controls: the AI tool switches and their menu,
 * the fast-response setting, the header and the status strip. Merged into
 * the "interview" group of the English tree.
 */
export const sessionControlsInterview = {
  codeInterpreterEnabledNotice: "Code interpreter is on. Deep think was switched on with it and the calculator off.",
  aiTools: "AI tools",
  mobileAiToolsTitle: "AI tools",
  mobileAiToolUnavailable: "Unavailable",
  enhancementAnswerGroup: "Answer enhancements",
  enhancementExperienceGroup: "Experience",
  toolConflictReason: "Web search and image processing cannot be on at the same time.",
  aiToolRows: {
    fastResponse: { label: "Fast response", description: "Shorter answers that arrive sooner" },
    deepThink: { label: "Deep think", description: "Reason step by step before answering" },
    webSearch: { label: "Web search", description: "Look up current information on the web" },
    codeInterpreter: { label: "Code interpreter", description: "Run code to work out the answer (turns deep think on)" },
    calculator: { label: "Calculator", description: "Work out figures exactly" },
    imageProcess: { label: "Image processing", description: "Crop, rotate and zoom screenshots to read them better" },
    autoScreenshot: { description: "Take a screenshot every few seconds and answer it" },
  },
  interviewInProgress: "Interview in progress",
  writtenTestInProgress: "Written test in progress",
  interviewFinished: "Interview finished",
  writtenTestFinished: "Written test finished",
  interviewReady: "Interview ready to start",
  writtenTestReady: "Written test ready to start",
  interviewPaused: "Interview paused",
  writtenTestPaused: "Written test paused",
  interviewError: "Interview status unknown",
  writtenTestError: "Written test status unknown",
  elapsedTime: "Elapsed",
  audioDisconnected: "Audio is disconnected.",
  clickHere: "Click here",
  retryRecording: "to restart recording",
  recording: "Recording",
  paused: "Paused",
  fastResponse: {
    unavailable: "Fast response is not available right now. Please try again later.",
  },
};
