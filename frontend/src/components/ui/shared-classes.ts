/**
 * Class texts shared by the kit and by pages. Narrow screens get touch-sized
 * sheets and large rounded cards; from the "sm"/"md" breakpoints on, centred
 * dialogs and ordinary bordered cards.
 */

/** The dim, slightly blurred backdrop of dialogs and alert dialogs (45 % slate). */
export const dialogOverlayClass =
  "fixed inset-0 z-50 bg-slate-900/45 backdrop-blur-[2px] data-[state=open]:animate-in data-[state=open]:fade-in-0 data-[state=closed]:animate-out data-[state=closed]:fade-out-0";

/**
 * Dialog content: below sm a bottom sheet (full width, top corners rounded
 * 28 px, at most the visible height below the title bar less 0.75 rem,
 * scrolling, padded by the bottom safe area, sliding in from the bottom);
 * from sm a centred card at most 32 rem wide and the visible height less
 * 2 rem, zooming in.
 */
export const dialogSurfaceClass = [
  "fixed z-50 grid gap-4 border bg-background text-foreground shadow-lg outline-none duration-200",
  "inset-x-0 bottom-0 w-full max-h-[calc(var(--app-dynamic-viewport-height)-0.75rem)] overflow-y-auto overscroll-contain rounded-t-[28px] p-6 pb-[calc(1.5rem+env(safe-area-inset-bottom))]",
  "data-[state=open]:animate-in data-[state=open]:slide-in-from-bottom data-[state=closed]:animate-out data-[state=closed]:slide-out-to-bottom",
  "sm:inset-x-auto sm:bottom-auto sm:left-1/2 sm:top-[calc(50%+var(--app-titlebar-height)/2)] sm:max-w-lg sm:max-h-[calc(var(--app-dynamic-viewport-height)-2rem)] sm:-translate-x-1/2 sm:-translate-y-1/2 sm:rounded-lg sm:pb-6",
  "sm:data-[state=open]:slide-in-from-bottom-0 sm:data-[state=open]:zoom-in-95 sm:data-[state=closed]:slide-out-to-bottom-0 sm:data-[state=closed]:zoom-out-95",
].join(" ");

export const dialogHeaderClass = "flex flex-col gap-1.5 text-center sm:text-left";

/** Buttons stacked in reverse order at 44 px below sm; a right-aligned row at 36 px from sm. */
export const dialogFooterClass = "flex flex-col-reverse gap-2 [&>*]:h-11 [&>*]:w-full sm:flex-row sm:justify-end sm:[&>*]:h-9 sm:[&>*]:w-auto";

/** List cards: rounded 28 px on narrow screens, ordinary bordered cards from md. */
export const mobileCardClass = "rounded-[28px] border bg-card p-4 shadow-sm md:rounded-xl md:p-6";

/** Compact list cards: rounded 24 px on narrow screens. */
export const mobileCompactCardClass = "rounded-3xl border bg-card p-3 shadow-sm md:rounded-lg md:p-4";

/** A dialog laid out as a sheet: fixed header, scrolling body, fixed footer. */
export const sheetDialogContentClass = "flex flex-col gap-0 overflow-hidden p-0 sm:p-0";

/** The drag-handle row of a sheet dialog, shown only on narrow screens. */
export const sheetDialogHandleClass =
  "flex justify-center pt-3 pb-1 sm:hidden before:block before:h-1.5 before:w-10 before:rounded-full before:bg-muted-foreground/30 before:content-['']";

export const sheetDialogHeaderClass = "shrink-0 border-b px-6 pt-4 pb-4 sm:pt-6";

export const sheetDialogBodyClass = "min-h-0 flex-1 overflow-y-auto overscroll-contain px-6 py-4";

/** Footer of full-width 44 px buttons on narrow screens. */
export const sheetDialogFooterClass =
  "shrink-0 border-t px-6 pt-4 pb-[calc(1rem+env(safe-area-inset-bottom))] flex flex-col-reverse gap-2 [&>*]:h-11 [&>*]:w-full sm:flex-row sm:justify-end sm:pb-4 sm:[&>*]:h-9 sm:[&>*]:w-auto";
