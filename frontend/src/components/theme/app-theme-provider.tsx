import { ThemeProvider, useTheme } from "next-themes";
import { createContext, useCallback, useContext, useEffect, useMemo, type ReactNode } from "react";
import { isDesktopRuntime, setWindowTheme } from "@/native";
import { APP_THEME_STORAGE_KEY, isAppTheme, type AppTheme } from "@/startup/theme";

export interface AppThemeValue {
  /** The effective theme: always "light" or "dark". */
  theme: AppTheme;
  setTheme: (theme: AppTheme) => void;
}

const AppThemeContext = createContext<AppThemeValue | null>(null);

const THEMES: AppTheme[] = ["light", "dark"];
const INERT_SCRIPT_PROPS = { type: "application/json" } as const;

/**
 * The interface theme: stored under "app_theme", applied as the root
 * element's class and colour scheme, transitions suppressed while it
 * switches. Inside the desktop host the native window follows it.
 */
export function AppThemeProvider({ children }: { children: ReactNode }) {
  return (
    <ThemeProvider
      attribute="class"
      storageKey={APP_THEME_STORAGE_KEY}
      themes={THEMES}
      defaultTheme="light"
      enableSystem={false}
      enableColorScheme
      disableTransitionOnChange
      // The library renders its own start-up script; the page's inline
      // start-up script already does that work, so this one is marked as
      // data and never runs (nor needs a place in the CSP).
      scriptProps={INERT_SCRIPT_PROPS}
    >
      <AppThemeBridge>{children}</AppThemeBridge>
    </ThemeProvider>
  );
}

function AppThemeBridge({ children }: { children: ReactNode }) {
  const { theme: selected, resolvedTheme, setTheme: setLibraryTheme } = useTheme();
  const theme: AppTheme = isAppTheme(resolvedTheme) ? resolvedTheme : isAppTheme(selected) ? selected : "light";

  // Only the two themes exist: anything else (a value from an older build, a
  // hand-edited store) is replaced by "light".
  useEffect(() => {
    if (!isAppTheme(selected)) setLibraryTheme("light");
  }, [selected, setLibraryTheme]);

  useEffect(() => {
    if (!isDesktopRuntime()) return;
    setWindowTheme(theme).catch((error: unknown) => {
      console.warn("无法同步原生窗口主题:", error);
    });
  }, [theme]);

  const setTheme = useCallback(
    (next: AppTheme) => {
      if (isAppTheme(next)) setLibraryTheme(next);
    },
    [setLibraryTheme],
  );

  const value = useMemo<AppThemeValue>(() => ({ theme, setTheme }), [theme, setTheme]);
  return <AppThemeContext.Provider value={value}>{children}</AppThemeContext.Provider>;
}

export function useAppTheme(): AppThemeValue {
  const value = useContext(AppThemeContext);
  if (!value) throw new Error("useAppTheme must be used within AppThemeProvider");
  return value;
}
