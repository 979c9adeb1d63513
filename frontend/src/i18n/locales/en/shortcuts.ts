/**
 * Texts of the keyboard shortcuts: the actions' names, their scopes and
 * registration states in the settings dialog, the capture field's
 * placeholder, the window actions (merged into "window") and the session
 * page's shortcut guide (merged into "interview").
 */
export const shortcuts = {
  title: "Keyboard shortcuts",
  resetToDefault: "Reset to defaults",
  increaseOpacity: "Increase opacity",
  decreaseOpacity: "Decrease opacity",
  screenshot: "Full screenshot",
  autoScreenshot: "Automatic screenshots",
  multiImage: "Multi-image question",
  pauseResume: "Pause / resume",
  deepThinkToggle: "Deep think on/off",
  ttsToggle: "Read aloud on/off",
  pageScrollUp: "Scroll answers up",
  pageScrollDown: "Scroll answers down",
  scope: {
    global: "Global",
    interview: "Session",
  },
  duplicate: "Another action uses this combination",
  registrationFailed: "Unavailable: the combination is taken by another program",
  status: {
    invalid: "Not a valid combination",
    desktopOnly: "Desktop client only",
    interviewPageOnly: "Works on the session page",
    available: "Active",
  },
};

export const settings = {
  shortcutPlaceholder: "Press a combination",
};

export const shortcutsWindow = {
  clickThrough: "Click-through",
  moveUp: "Move window up",
  moveDown: "Move window down",
  moveLeft: "Move window left",
  moveRight: "Move window right",
  toggleMainWindow: "Show or hide the window",
  showIconsBeforeChangingRecovery: "Show the icons again before changing the shortcut that brings the window back.",
  clickThroughProtectionConflict: "Click-through stayed off: with it the window could not stay hidden from screen sharing.",
};

export const shortcutsInterview = {
  shortcutGuide: {
    title: "Shortcuts",
    emptyContent: "No questions yet. What you hear or capture appears here.",
    tripleClick: "Region screenshot (triple-click two corners)",
    desktopOnly: "Screenshots, region capture, read aloud and scrolling need the desktop client.",
    status: {
      active: "Active",
    },
    tripleClickStatus: {
      inactive: "Off",
      ready: "Ready",
      waitingSecondPoint: "First corner set",
      error: "Failed",
      permissionRequired: "Permission needed",
    },
  },
};
