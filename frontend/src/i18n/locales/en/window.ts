export const window = {
  appearance: "Appearance",
  appearanceDescription: "Choose a light or dark interface.",
  lightTheme: "Light",
  darkTheme: "Dark",
  screenShareHiddenChecking: "Checking screen-share hiding",
  hiddenFromScreenShare: "Hidden from screen sharing",
  screenShareHiddenUnsupported: "Screen-share hiding unsupported",
  screenShareHiddenFailed: "Screen-share hiding failed",
  screenShareHiddenStatusDisabled: "Visible to screen sharing",
  clickThroughStatusEnabled: "Click-through on",
  clickThroughStatusDisabled: "Click-through off",
};
