import { QueryClientProvider, type QueryClient } from "@tanstack/react-query";
import { render } from "@testing-library/react";
import type { ReactNode } from "react";
import { I18nextProvider } from "react-i18next";
import { createMemoryRouter, RouterProvider, type RouteObject } from "react-router";
import { createQueryClient } from "@/app/query-client";
import { AppToaster } from "@/components/app-toaster";
import { AuthProvider } from "@/features/auth/auth-context";
import { AppThemeProvider } from "@/components/theme/app-theme-provider";
import { OpacityProvider } from "@/features/window/opacity-context";
import { createUiI18n, type UiLanguage } from "@/i18n";
import { buildRoutes } from "@/app/app-router";

export interface TestProvidersOptions {
  language?: UiLanguage;
  client?: QueryClient;
}

/** The application's providers (theme, texts, server state, window opacity, authentication, toasts) around `children`. */
export function TestProviders({ children, language = "en", client }: TestProvidersOptions & { children: ReactNode }) {
  return (
    <I18nextProvider i18n={createUiI18n({ language })}>
      <AppThemeProvider>
        <QueryClientProvider client={client ?? createQueryClient()}>
          <OpacityProvider>
            <AuthProvider>
              {children}
              <AppToaster />
            </AuthProvider>
          </OpacityProvider>
        </QueryClientProvider>
      </AppThemeProvider>
    </I18nextProvider>
  );
}

/** Renders the application's routes at `path` in a memory router; returns the router. */
export function renderRoutes(path: string, options: TestProvidersOptions & { routes?: RouteObject[] } = {}) {
  const router = createMemoryRouter(options.routes ?? buildRoutes(), { initialEntries: [path] });
  const view = render(
    <TestProviders {...options}>
      <RouterProvider router={router} />
    </TestProviders>,
  );
  return { router, ...view };
}
