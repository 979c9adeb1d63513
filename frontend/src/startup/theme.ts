/** The two interface themes; there is no "system" option. */
export type AppTheme = "light" | "dark";

export const APP_THEME_STORAGE_KEY = "app_theme";

export function isAppTheme(value: unknown): value is AppTheme {
  return value === "light" || value === "dark";
}

/** Puts `theme` on the root element: its class (the other one removed) and its colour scheme. */
export function applyThemeToRoot(theme: AppTheme, root: HTMLElement = document.documentElement): void {
  root.classList.remove("light", "dark");
  root.classList.add(theme);
  root.style.colorScheme = theme;
}

/**
 * Applies the stored theme again from the main script (the same rule as the
 * inline start-up script): a stored value other than "light" or "dark" is
 * replaced by "light"; unusable storage gives "light" and writes nothing.
 */
export function applyStoredTheme(): AppTheme {
  let theme: AppTheme = "light";
  try {
    const stored = window.localStorage.getItem(APP_THEME_STORAGE_KEY);
    if (isAppTheme(stored)) theme = stored;
    else window.localStorage.setItem(APP_THEME_STORAGE_KEY, "light");
  } catch {
    theme = "light";
  }
  applyThemeToRoot(theme);
  return theme;
}
