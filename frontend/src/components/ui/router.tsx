/**
 * Typed router helpers: targets are the application's routes
 * (router/route-paths.ts); a target given with `params` has its route
 * parameters filled in. Modal routes are opened by navigating to the current
 * (or a given) address with the history state's `modal` set to the modal's
 * route, and closed by the same navigation with `modal` empty, so the
 * browser's back step also closes a modal.
 */
import { forwardRef, useCallback, useMemo, type ComponentProps } from "react";
import {
  Link as RouterLink,
  Navigate as RouterNavigate,
  useLocation,
  useNavigate as useRouterNavigate,
  useParams as useRouterParams,
} from "react-router";
import { fillRouteParams, type AppModalPath, type AppRoutePath, type RouteParams, type RouteTarget } from "@/router/route-paths";

export type { AppModalPath, AppRoutePath, RouteParams, RouteTarget };

export interface NavigateOptions {
  params?: Record<string, string | number>;
  replace?: boolean;
  state?: Record<string, unknown>;
}

export type LinkProps = Omit<ComponentProps<typeof RouterLink>, "to"> & {
  to: RouteTarget;
  params?: Record<string, string | number>;
};

export const Link = forwardRef<HTMLAnchorElement, LinkProps>(function Link({ to, params, ...props }, ref) {
  return <RouterLink ref={ref} to={fillRouteParams(to, params)} {...props} />;
});

export function Navigate({ to, params, replace, state }: { to: RouteTarget } & NavigateOptions) {
  return <RouterNavigate to={fillRouteParams(to, params)} replace={replace} state={state} />;
}

export type AppNavigate = {
  (to: RouteTarget, options?: NavigateOptions): void;
  (delta: number): void;
};

export function useNavigate(): AppNavigate {
  const navigate = useRouterNavigate();
  return useCallback(
    ((to: RouteTarget | number, options?: NavigateOptions) => {
      if (typeof to === "number") {
        void navigate(to);
        return;
      }
      void navigate(fillRouteParams(to, options?.params), { replace: options?.replace, state: options?.state });
    }) as AppNavigate,
    [navigate],
  );
}

/** The current route's parameters, typed by the route they belong to. */
export function useParams<P extends AppRoutePath>(_route?: P): Partial<Record<keyof RouteParams<P>, string>> {
  return useRouterParams() as Partial<Record<keyof RouteParams<P>, string>>;
}

export interface ModalOptions extends NavigateOptions {
  /** Open or close at this address instead of the current one. */
  at?: RouteTarget;
}

export interface ModalsApi {
  /** The open modal's route, or "" when none is open. */
  current: AppModalPath | "";
  open(route: AppModalPath, options?: ModalOptions): void;
  close(options?: ModalOptions): void;
}

export function modalOfState(state: unknown): string {
  const modal = state !== null && typeof state === "object" ? (state as { modal?: unknown }).modal : undefined;
  return typeof modal === "string" ? modal : "";
}

export function useModals(): ModalsApi {
  const location = useLocation();
  const navigate = useRouterNavigate();
  return useMemo(() => {
    const here = `${location.pathname}${location.search}${location.hash}`;
    const baseState = location.state !== null && typeof location.state === "object" ? (location.state as Record<string, unknown>) : {};
    const go = (modal: string, options: ModalOptions | undefined) => {
      const target = options?.at ? fillRouteParams(options.at, options.params) : here;
      void navigate(target, { replace: options?.replace, state: { ...baseState, ...options?.state, modal } });
    };
    return {
      current: modalOfState(location.state) as AppModalPath | "",
      open: (route, options) => go(route, options),
      close: (options) => go("", options),
    };
  }, [location, navigate]);
}
