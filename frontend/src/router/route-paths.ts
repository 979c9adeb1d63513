/**
 * Every route of the application (one page file each under src/pages, see
 * page-files.ts) and every modal route. The router helpers of the interface
 * kit take these as their targets; a test checks that the list and the page
 * files agree.
 */
export const ROUTE_PATHS = [
  "/",
  "/home",
  "/copilot",
  "/interview",
  "/interview/start",
  "/interview/:slug",
  "/written-test",
  "/mock-interview",
  "/mock-interview/:slug",
  "/mock-interview/test",
  "/mock-interview-start",
  "/mock-interview-record",
  "/mock-interview-record/:slug",
  "/mock-interview-demo",
  "/prediction",
  "/prediction/:slug",
  "/resume",
  "/resume/:slug",
  "/resume/diagnose",
  "/resume/diagnosis-history",
  "/resume/diagnosis-detail",
  "/resume/prediction",
  "/knowledge",
  "/knowledge/create",
  "/knowledge/:id",
  "/hotwords",
  "/hotwords/create",
  "/hotwords/:id",
  "/me",
  "/share",
  "/client-download",
  "/sync/:recordId",
  "/language-test",
  "/websocket-test",
  "/spec",
  "*",
] as const;

export const MODAL_PATHS = ["/start-interview", "/start-written-test", "/delete-interview"] as const;

export type AppRoutePath = (typeof ROUTE_PATHS)[number];
export type AppModalPath = (typeof MODAL_PATHS)[number];

/** Routes without parameters. */
export type StaticRoutePath = Exclude<AppRoutePath, `${string}:${string}` | "*">;
/** Routes with parameters. */
export type ParamRoutePath = Extract<AppRoutePath, `${string}:${string}`>;

type ParamNames<P extends string> = P extends `${string}:${infer Name}/${infer Rest}`
  ? Name | ParamNames<`/${Rest}`>
  : P extends `${string}:${infer Name}`
    ? Name
    : never;

/** The parameters of a route path ("/knowledge/:id" → {id}). */
export type RouteParams<P extends string> = { [K in ParamNames<P>]: string | number };

/** A target of a link or navigation: a route, optionally with a query or fragment. */
export type RouteTarget = AppRoutePath | `${StaticRoutePath}?${string}` | `${StaticRoutePath}#${string}`;

/** Fills the ":name" segments of a route with the given parameters (URL-encoded). */
export function fillRouteParams(target: string, params: Record<string, string | number> | undefined): string {
  if (!params) return target;
  return target.replace(/:([A-Za-z_][A-Za-z0-9_]*)/g, (whole, name: string) => {
    const value = params[name];
    return value === undefined ? whole : encodeURIComponent(String(value));
  });
}
