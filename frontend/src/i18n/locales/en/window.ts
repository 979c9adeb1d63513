export const window = {
  appearance: "Appearance",
  appearanceDescription: "Choose a light or dark interface.",
  lightTheme: "Light",
  darkTheme: "Dark",
};
