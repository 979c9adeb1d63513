/**
 * The custom title bar of the frameless main window on a Windows desktop
 * (the Linux desktop host counts as one): three caption buttons, drawn into
 * the top bar's slot when the page has a top bar, else into a 32 px strip
 * across the top of the window with a drag area. Outside the desktop host it
 * renders only its children.
 */
import { MinusIcon, SquareIcon, XIcon } from "lucide-react";
import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type MouseEvent as ReactMouseEvent,
  type ReactNode,
} from "react";
import { createPortal } from "react-dom";
import { useTranslation } from "react-i18next";
import { mergeClassNames } from "@/components/ui";
import {
  closeWindow,
  isWindowMaximized,
  isWindowsDesktop,
  minimizeWindow,
  onWindowResized,
  startDraggingWindow,
  toggleMaximizeWindow,
} from "@/native";

export const WINDOWS_TITLEBAR_CLASS = "desktop-windows-titlebar";
/** On the root element while the caption buttons sit in the top bar's slot. */
export const WINDOWS_TITLEBAR_INTEGRATED_CLASS = "desktop-windows-titlebar-integrated";
/** Elements of this class are window-drag areas (see the style sheet). */
export const WINDOWS_TITLEBAR_DRAG_REGION_CLASS = "windows-titlebar-drag-region";
/**
 * The desktop host's drag-region marker: pressing an element that itself
 * carries it and moving the pointer moves the window; a double press toggles
 * maximising (docs/bridge.md).
 */
export const DESKTOP_DRAG_REGION_ATTRIBUTE = "data-brindlow-drag-region";
/** Props that make an element a drag area for the host and the style sheet. */
export const dragRegionProps = { [DESKTOP_DRAG_REGION_ATTRIBUTE]: "" } as const;

/**
 * Marks the root element for the custom title bar on a Windows desktop; the
 * style sheet then reserves its height through "--app-titlebar-height".
 */
export function applyWindowsTitlebarClass(root: HTMLElement = document.documentElement): void {
  root.classList.toggle(WINDOWS_TITLEBAR_CLASS, isWindowsDesktop());
}

interface TitlebarSlotValue {
  /** Registers the slot's element (null when it goes away). */
  setSlot: (element: HTMLElement | null) => void;
}

/** Hands the top bar's slot element to the title bar. */
export const TitlebarSlotContext = createContext<TitlebarSlotValue | null>(null);

/**
 * The place at the right end of the top bar where the caption buttons go:
 * an empty 138 × 48 box, excluded from dragging. Renders nothing outside a
 * Windows desktop.
 */
export function WindowsTitlebarSlot({ className }: { className?: string }) {
  const context = useContext(TitlebarSlotContext);
  const windows = isWindowsDesktop();
  const setSlot = context?.setSlot;
  const ref = useCallback((element: HTMLDivElement | null) => setSlot?.(element), [setSlot]);
  if (!windows) return null;
  return <div ref={ref} data-slot="windows-titlebar-slot" data-desktop-no-drag className={mergeClassNames("h-12 w-[138px] shrink-0", className)} />;
}

function warn(what: string) {
  return (error: unknown) => console.warn(what, error);
}

/** The window's maximised state: read at mount, after every resize and on demand. */
function useMaximized(): [boolean, () => void] {
  const [maximized, setMaximized] = useState(false);
  const alive = useRef(true);
  const refresh = useCallback(() => {
    isWindowMaximized().then(
      (value) => {
        if (alive.current) setMaximized(value === true);
      },
      warn("Unable to read the window's maximised state:"),
    );
  }, []);
  useEffect(() => {
    alive.current = true;
    refresh();
    let unlisten: (() => void) | null = null;
    let unmounted = false;
    onWindowResized(() => refresh()).then(
      (stop) => {
        if (unmounted) stop();
        else unlisten = stop;
      },
      warn("Unable to follow the window's size:"),
    );
    return () => {
      unmounted = true;
      alive.current = false;
      unlisten?.();
    };
  }, [refresh]);
  return [maximized, refresh];
}

const CAPTION_BUTTON_CLASS =
  "inline-flex h-full w-[46px] items-center justify-center text-foreground/80 outline-none transition-colors hover:bg-foreground/10 focus-visible:bg-foreground/10";

function RestoreIcon(props: { className?: string }) {
  // Two overlapping squares, drawn like the system's restore glyph.
  return (
    <svg viewBox="0 0 16 16" fill="none" stroke="currentColor" strokeWidth="1.2" aria-hidden="true" {...props}>
      <rect x="2.5" y="5.5" width="8" height="8" rx="0.5" />
      <path d="M5.5 5.5V3a.5.5 0 0 1 .5-.5h7a.5.5 0 0 1 .5.5v7a.5.5 0 0 1-.5.5h-2.5" />
    </svg>
  );
}

function CaptionButtons({ className }: { className?: string }) {
  const { t } = useTranslation();
  const [maximized, refresh] = useMaximized();
  const toggle = () => {
    toggleMaximizeWindow().then(refresh, warn("Unable to toggle maximise:"));
  };
  return (
    <div role="group" aria-label={t("window.titlebarLabel")} data-slot="windows-titlebar-buttons" data-desktop-no-drag className={mergeClassNames("flex", className)}>
      <button type="button" data-slot="titlebar-minimize" aria-label={t("window.titlebarMinimize")} title={t("window.titlebarMinimize")} className={CAPTION_BUTTON_CLASS} onClick={() => void minimizeWindow().catch(warn("Unable to minimise the window:"))}>
        <MinusIcon aria-hidden="true" className="size-4" strokeWidth={1.5} />
      </button>
      <button
        type="button"
        data-slot="titlebar-maximize"
        data-maximized={maximized ? "true" : "false"}
        aria-label={maximized ? t("window.titlebarRestore") : t("window.titlebarMaximize")}
        title={maximized ? t("window.titlebarRestore") : t("window.titlebarMaximize")}
        className={CAPTION_BUTTON_CLASS}
        onClick={toggle}
      >
        {maximized ? <RestoreIcon className="size-3.5" /> : <SquareIcon aria-hidden="true" className="size-3.5" strokeWidth={1.5} />}
      </button>
      <button
        type="button"
        data-slot="titlebar-close"
        aria-label={t("window.titlebarClose")}
        title={t("window.titlebarClose")}
        className={mergeClassNames(CAPTION_BUTTON_CLASS, "hover:bg-[#e81123] hover:text-white focus:bg-[#e81123] focus:text-white focus-visible:bg-[#e81123]")}
        onClick={() => void closeWindow().catch(warn("Unable to close the window:"))}
      >
        <XIcon aria-hidden="true" className="size-4" strokeWidth={1.5} />
      </button>
    </div>
  );
}

/**
 * Provider around the whole page (inside `OpacityProvider`). On a Windows
 * desktop it draws the caption buttons: into the top bar's slot while one
 * exists (the root element then carries the integrated class, so no height
 * is reserved), otherwise into a fixed 32 px header with a drag area.
 */
export function WindowsTitlebar({ children }: { children: ReactNode }) {
  const windows = isWindowsDesktop();
  const [slot, setSlot] = useState<HTMLElement | null>(null);
  const value = useMemo<TitlebarSlotValue>(() => ({ setSlot }), []);

  useLayoutEffect(() => {
    if (!windows) return;
    const root = document.documentElement;
    root.classList.toggle(WINDOWS_TITLEBAR_INTEGRATED_CLASS, slot !== null);
    return () => root.classList.remove(WINDOWS_TITLEBAR_INTEGRATED_CLASS);
  }, [windows, slot]);

  if (!windows) return <>{children}</>;
  return (
    <TitlebarSlotContext.Provider value={value}>
      {slot ? (
        createPortal(<CaptionButtons className="fixed top-0 right-0 z-[100] h-12" />, slot)
      ) : (
        <header data-slot="windows-titlebar" className="fixed inset-x-0 top-0 z-[100] flex h-8 bg-background/90 backdrop-blur">
          <div {...dragRegionProps} data-slot="windows-titlebar-drag" className={mergeClassNames("min-w-12 flex-1", WINDOWS_TITLEBAR_DRAG_REGION_CLASS)} />
          <CaptionButtons className="h-8" />
        </header>
      )}
      {children}
    </TitlebarSlotContext.Provider>
  );
}

/** Elements a press on which never moves the window. */
const NO_DRAG_SELECTOR = [
  "a",
  "button",
  "input",
  "textarea",
  "select",
  "img",
  "svg",
  "[role=button]",
  "[role=link]",
  "[contenteditable]:not([contenteditable=false])",
  "[data-desktop-no-drag]",
].join(",");

function hasOwnText(element: Element): boolean {
  return [...element.childNodes].some((node) => node.nodeType === Node.TEXT_NODE && (node.textContent ?? "").trim() !== "");
}

/** True when a press on `target` may move the window (an empty part of the area). */
export function isWindowDragTarget(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  if (target.closest(NO_DRAG_SELECTOR)) return false;
  if (target instanceof HTMLElement && target.isContentEditable) return false;
  return !hasOwnText(target);
}

type PressEvent = Pick<MouseEvent, "button" | "defaultPrevented" | "target" | "detail" | "preventDefault">;

/**
 * The mouse-down handler of the sidebar header: on a Windows desktop a press
 * of the primary button on an empty part of the header moves the window and
 * a double press toggles maximising.
 *
 * The move starts at the first movement of the pointer with the button still
 * held, not at the press itself: the window manager takes the pointer for the
 * move, so starting at the press would swallow the second press of a double
 * click (and a plain click would never reach the page's handlers).
 */
export function startWindowsTitlebarDrag(event: PressEvent | ReactMouseEvent): void {
  if (!isWindowsDesktop()) return;
  if (event.button !== 0 || event.defaultPrevented) return;
  if (!isWindowDragTarget(event.target)) return;
  event.preventDefault();
  if (event.detail === 2) {
    toggleMaximizeWindow().catch(warn("Unable to drag Windows sidebar header:"));
    return;
  }
  armDragOnMove();
}

let disarmPending: (() => void) | null = null;

function armDragOnMove(): void {
  disarmPending?.();
  const onMove = (move: MouseEvent) => {
    disarm();
    if ((move.buttons & 1) === 0) return;
    startDraggingWindow().catch(warn("Unable to drag Windows sidebar header:"));
  };
  const disarm = () => {
    window.removeEventListener("mousemove", onMove, true);
    window.removeEventListener("mouseup", disarm, true);
    window.removeEventListener("blur", disarm);
    if (disarmPending === disarm) disarmPending = null;
  };
  window.addEventListener("mousemove", onMove, true);
  window.addEventListener("mouseup", disarm, true);
  window.addEventListener("blur", disarm);
  disarmPending = disarm;
}
