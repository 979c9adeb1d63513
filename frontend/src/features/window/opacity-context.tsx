/**
 * The window opacity of the desktop host: `OpacityProvider` owns the value
 * after start-up and sets "--app-window-opacity" (the composited opacity as a
 * fraction) before each change is painted; the style sheet draws the body
 * with it (opaque by default). In a browser the value stays 100 and nothing
 * is stored.
 *
 * The page is translucent only where the desktop shows what lies behind the
 * window (a compositing manager runs): the provider tells the host whether
 * the page draws translucent content, learns from its answer and its
 * "window-translucency-changed" event whether translucency is available, and
 * keeps the page opaque while it is not (the stored value stays, for when it
 * becomes available).
 */
import { createContext, useCallback, useContext, useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { isDesktopRuntime, setWindowTranslucent, useNativeEvent, WINDOW_TRANSLUCENCY_CHANGED_EVENT, type WindowTranslucency } from "@/native";
import { compositedOpacity, defaultOpacityPercent, readOpacityPercent, saveOpacityPercent } from "./window-opacity";

/** Whether the desktop shows what lies behind the window; "checking" until the host answered. */
export type TranslucencyState = "checking" | "available" | "unavailable";

export interface OpacityContextValue {
  opacityPercent: number;
  setOpacityPercent: (percent: number) => void;
  translucency: TranslucencyState;
}

export const OpacityContext = createContext<OpacityContextValue | null>(null);

export function OpacityProvider({ children }: { children: ReactNode }) {
  const desktop = isDesktopRuntime();
  const [opacityPercent, setPercent] = useState(() => (desktop ? readOpacityPercent() : defaultOpacityPercent));
  const [translucency, setTranslucency] = useState<TranslucencyState>(desktop ? "checking" : "unavailable");
  const setOpacityPercent = useCallback(
    (percent: number) => {
      if (desktop) setPercent(saveOpacityPercent(percent));
    },
    [desktop],
  );
  const translucent = compositedOpacity(opacityPercent) < 100;

  // Only the latest word counts: an answer that arrives after a newer
  // request or event is dropped.
  const latest = useRef(0);
  useNativeEvent<WindowTranslucency>(
    WINDOW_TRANSLUCENCY_CHANGED_EVENT,
    (event) => {
      latest.current += 1;
      setTranslucency(event.payload?.supported === true ? "available" : "unavailable");
    },
    desktop,
  );
  useEffect(() => {
    if (!desktop) return;
    const request = ++latest.current;
    setWindowTranslucent(translucent).then(
      (supported) => {
        if (request === latest.current) setTranslucency(supported === true ? "available" : "unavailable");
      },
      (error: unknown) => {
        console.warn("Failed to set the window's translucency:", error);
        if (request === latest.current) setTranslucency("unavailable");
      },
    );
  }, [desktop, translucent]);

  useLayoutEffect(() => {
    // A browser window is always opaque: the style sheet's default applies.
    if (!desktop) return;
    // Where nothing shows through the window, a translucent page would only
    // fade (or, without a compositing manager, darken): it stays opaque.
    const shown = translucency === "unavailable" ? 100 : compositedOpacity(opacityPercent);
    document.documentElement.style.setProperty("--app-window-opacity", String(shown / 100));
  }, [desktop, opacityPercent, translucency]);
  const value = useMemo(() => ({ opacityPercent, setOpacityPercent, translucency }), [opacityPercent, setOpacityPercent, translucency]);
  return <OpacityContext.Provider value={value}>{children}</OpacityContext.Provider>;
}

export function useOpacity(): OpacityContextValue {
  const context = useContext(OpacityContext);
  if (!context) throw new Error("useOpacity 必须在 OpacityProvider 中使用");
  return context;
}
