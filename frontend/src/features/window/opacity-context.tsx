/**
 * The window opacity of the desktop host: `OpacityProvider` owns the value
 * after start-up and sets "--app-window-opacity" (the composited opacity as a
 * fraction) before each change is painted; the style sheet draws the body
 * with it (opaque by default). In a browser the value stays 100 and nothing
 * is stored.
 */
import { createContext, useCallback, useContext, useLayoutEffect, useMemo, useState, type ReactNode } from "react";
import { isDesktopRuntime } from "@/native";
import { compositedOpacity, defaultOpacityPercent, readOpacityPercent, saveOpacityPercent } from "./window-opacity";

export interface OpacityContextValue {
  opacityPercent: number;
  setOpacityPercent: (percent: number) => void;
}

export const OpacityContext = createContext<OpacityContextValue | null>(null);

export function OpacityProvider({ children }: { children: ReactNode }) {
  const desktop = isDesktopRuntime();
  const [opacityPercent, setPercent] = useState(() => (desktop ? readOpacityPercent() : defaultOpacityPercent));
  const setOpacityPercent = useCallback(
    (percent: number) => {
      if (desktop) setPercent(saveOpacityPercent(percent));
    },
    [desktop],
  );
  useLayoutEffect(() => {
    // A browser window is always opaque: the style sheet's default applies.
    if (!desktop) return;
    document.documentElement.style.setProperty("--app-window-opacity", String(compositedOpacity(opacityPercent) / 100));
  }, [desktop, opacityPercent]);
  const value = useMemo(() => ({ opacityPercent, setOpacityPercent }), [opacityPercent, setOpacityPercent]);
  return <OpacityContext.Provider value={value}>{children}</OpacityContext.Provider>;
}

export function useOpacity(): OpacityContextValue {
  const context = useContext(OpacityContext);
  if (!context) throw new Error("useOpacity 必须在 OpacityProvider 中使用");
  return context;
}
