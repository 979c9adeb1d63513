import { QueryClientProvider, type QueryClient } from "@tanstack/react-query";
import { StrictMode, useEffect } from "react";
import { createRoot, type Root } from "react-dom/client";
import { I18nextProvider } from "react-i18next";
import { toast } from "sonner";
import { AppToaster } from "@/components/app-toaster";
import { AuthProvider } from "@/features/auth/auth-context";
import { AppThemeProvider } from "@/components/theme/app-theme-provider";
import { AppUpdater } from "@/features/updater/app-updater";
import { OpacityProvider } from "@/features/window/opacity-context";
import { WindowsTitlebar } from "@/features/window/windows-titlebar";
import { prepareClassNameMerging } from "@/components/ui/merge-class-names";
import { getAppConfig } from "@/config/app-config";
import { i18n, uiTextsReady } from "@/i18n";
import { AppRouter, getAppRouter, preloadRoute, routerReady } from "@/app/app-router";
import { restoreSecureSession } from "@/services/auth-token-store";
import { completeGoogleWebSignIn } from "@/features/auth/google-web-sign-in";
import { queryClient as sharedQueryClient } from "./query-client";

export const SECURE_SESSION_UNAVAILABLE_WARNING =
  "Secure session unavailable; sign in again after unlocking your system keychain.";

export interface StartupNotice {
  text: string;
  shown: boolean;
}

/**
 * Shows a start-up error text once, after the toaster has mounted (a toast
 * raised before the toaster subscribes would be lost; `shown` keeps a
 * strict-mode remount from showing it twice).
 */
function StartupErrorToast({ error }: { error: StartupNotice | null }) {
  useEffect(() => {
    if (!error || error.shown) return;
    error.shown = true;
    toast.error(error.text);
  }, [error]);
  return null;
}

export interface AppProvidersProps {
  client: QueryClient;
  /** An error text of the start-up to show once as an error toast. */
  startupError?: StartupNotice | null;
}

/** The provider tree, outermost first; the router, the toaster and the update dialog sit side by side. */
export function AppProviders({ client, startupError = null }: AppProvidersProps) {
  return (
    <AppThemeProvider>
      <QueryClientProvider client={client}>
        <OpacityProvider>
          <WindowsTitlebar>
            <AuthProvider>
              <AppRouter />
              <AppToaster />
              <AppUpdater />
              <StartupErrorToast error={startupError} />
            </AuthProvider>
          </WindowsTitlebar>
        </OpacityProvider>
      </QueryClientProvider>
    </AppThemeProvider>
  );
}

/**
 * The desktop host opens its start page "/index.html"; it and the entry "/"
 * show the home page, so the address becomes "/home" before the router
 * starts and the first frame shows the home page instead of a redirect.
 */
export function openStartPage(): void {
  const { pathname, search, hash } = window.location;
  if (pathname === "/" || pathname === "/index.html") window.history.replaceState(window.history.state, "", `/home${search}${hash}`);
}

export interface StartAppOptions {
  rootElement?: HTMLElement;
  client?: QueryClient;
}

/**
 * Settles the sign-in state (session restore, then a returning Google
 * sign-in) and only then renders the interface, so no page ever renders
 * with an unsettled sign-in state.
 */
export async function startApp(options: StartAppOptions = {}): Promise<Root> {
  const rootElement = options.rootElement ?? document.getElementById("root");
  if (!rootElement) throw new Error("startApp: the page has no #root element");
  const client = options.client ?? sharedQueryClient;

  // The first page's modules and the texts of the page's language load while
  // the session is restored; the interface renders once they are there, so
  // its first frame is the page itself with its texts, never an empty content
  // area or raw text keys.
  openStartPage();
  const preloaded = preloadRoute(window.location.pathname).catch(() => undefined);
  const texts = uiTextsReady.catch(() => undefined);

  const restored = restoreSecureSession().catch(() => {
    console.warn(SECURE_SESSION_UNAVAILABLE_WARNING);
  });
  // While the host looks up the session, work the first render would
  // otherwise do itself.
  prepareClassNameMerging();
  await restored;

  if (new URLSearchParams(window.location.search).has("google_transaction")) {
    rootElement.textContent = "Signing you in…";
  }

  let googleError: string | null = null;
  try {
    googleError = await completeGoogleWebSignIn(getAppConfig().API_BASE_URL);
  } catch (error) {
    googleError = error instanceof Error ? error.message : String(error);
  }

  await preloaded;
  await texts;
  await routerReady(getAppRouter());
  rootElement.textContent = "";
  const root = createRoot(rootElement);
  root.render(
    <StrictMode>
      <I18nextProvider i18n={i18n}>
        <AppProviders client={client} startupError={googleError ? { text: googleError, shown: false } : null} />
      </I18nextProvider>
    </StrictMode>,
  );
  return root;
}
