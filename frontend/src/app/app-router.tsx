/**
 * The application's router: one route per page file (page-files.ts)
 * under the layout `_app`, pages loaded on first use. Static segments win
 * over parameters ("/interview/start" before "/interview/:slug").
 */
import { Suspense, type ComponentType } from "react";
import { createBrowserRouter, matchRoutes, RouterProvider, type RouteObject } from "react-router";
import { RouteErrorFallback } from "@/app/shell/app-error-boundary";
import { PageLoading } from "@/app/shell/page-loading";
import AppLayout from "@/pages/_app";
import { notifyLocationChanged } from "@/router/location-store";
import { pageEntries, type AppRouteHandle, type PageEntry, type PageModule } from "./page-files";

function withLoading(module: PageModule): ComponentType {
  const Page = module.default;
  const Loading = module.Loading;
  if (!Loading) return Page;
  const PageWithLoading = () => (
    <Suspense fallback={<Loading />}>
      <Page />
    </Suspense>
  );
  return PageWithLoading;
}

function pageRoute(entry: PageEntry): RouteObject {
  const lazy = async () => {
    const module = await entry.load();
    const route: Partial<RouteObject> = { Component: withLoading(module) };
    if (module.loader) route.loader = module.loader;
    if (module.action) route.action = module.action;
    if (module.Catch) route.ErrorBoundary = module.Catch;
    return route as Record<string, unknown>;
  };
  // The handle names the route (as the route table writes it) for the layout.
  const handle: AppRouteHandle = { route: entry.path };
  if (entry.path === "/") return { index: true, lazy, handle } as RouteObject;
  return { path: entry.path === "*" ? "*" : entry.path.slice(1), lazy, handle } as RouteObject;
}

export function buildRoutes(entries: PageEntry[] = pageEntries()): RouteObject[] {
  return [
    {
      path: "/",
      Component: AppLayout,
      ErrorBoundary: RouteErrorFallback,
      HydrateFallback: PageLoading,
      children: entries.map(pageRoute),
    },
  ];
}

export type AppRouterInstance = ReturnType<typeof createBrowserRouter>;

let appRouter: AppRouterInstance | null = null;

/** The one router of the page, created on first use; it reports every navigation to the location store. */
export function getAppRouter(): AppRouterInstance {
  if (!appRouter) {
    appRouter = createBrowserRouter(buildRoutes());
    appRouter.subscribe(() => notifyLocationChanged());
  }
  return appRouter;
}

/**
 * Starts loading the modules of the pages that `pathname` shows, so that the
 * router finds them loaded (or nearly) when it starts.
 */
export function preloadRoute(pathname: string): Promise<unknown> {
  const matches = matchRoutes(buildRoutes(), pathname) ?? [];
  return Promise.all(matches.map((match) => (typeof match.route.lazy === "function" ? match.route.lazy() : undefined)));
}

/** Resolves once the router has loaded the pages of its first location (at once when it has). */
export function routerReady(router: AppRouterInstance): Promise<void> {
  if (router.state.initialized) return Promise.resolve();
  return new Promise((resolve) => {
    const unsubscribe = router.subscribe((state) => {
      if (!state.initialized) return;
      unsubscribe();
      resolve();
    });
  });
}

export function AppRouter({ router }: { router?: AppRouterInstance }) {
  return <RouterProvider router={router ?? getAppRouter()} />;
}
