/**
 * Page files become routes: under src/pages the path of a file, without the
 * prefix and the extension, is its route; a final `index` names its folder,
 * `[name]` is a route parameter, `[...path]` the catch-all, a leading `+`
 * marks a modal route and `_app` is the layout of every route. A page file
 * exports its page as default and may export `Loading` (the page is then
 * shown inside a suspense boundary with it), `Catch` (its error component),
 * `loader` and `action`.
 */
import type { ComponentType } from "react";
import type { ActionFunction, LoaderFunction } from "react-router";

export interface PageModule {
  default: ComponentType;
  Loading?: ComponentType;
  Catch?: ComponentType;
  loader?: LoaderFunction;
  action?: ActionFunction;
}

/** What each page route carries as its handle: its route as the route table writes it ("/interview/:slug"). */
export interface AppRouteHandle {
  route: string;
}

export type PageFileRoute = { kind: "layout" } | { kind: "page"; path: string } | { kind: "modal"; path: string };

/** The route a page file stands for, or null for a file that is no page. */
export function routeOfPageFile(file: string): PageFileRoute | null {
  const match = /^\/src\/pages\/(.+)\.tsx$/.exec(file);
  if (!match || /\.test$/.test(match[1]!)) return null;
  const segments = match[1]!.split("/");
  const last = segments[segments.length - 1]!;
  if (segments.length === 1 && last === "_app") return { kind: "layout" };
  if (last.startsWith("+")) {
    if (segments.length !== 1) return null;
    return { kind: "modal", path: `/${last.slice(1)}` };
  }
  if (last === "index") segments.pop();
  const parts = segments.map((segment) => {
    if (segment === "[...path]") return "*";
    const parameter = /^\[([A-Za-z_][A-Za-z0-9_]*)\]$/.exec(segment);
    return parameter ? `:${parameter[1]}` : segment;
  });
  if (parts.some((part) => part.startsWith("_"))) return null;
  if (parts.length === 1 && parts[0] === "*") return { kind: "page", path: "*" };
  return { kind: "page", path: `/${parts.join("/")}` };
}

export type PageLoader = () => Promise<PageModule>;

/** Every page file, loaded on first use. */
export const pageFiles: Record<string, PageLoader> = import.meta.glob<PageModule>(["/src/pages/**/*.tsx", "!/src/pages/**/*.test.tsx", "!/src/pages/_app.tsx"]);

export interface PageEntry {
  file: string;
  path: string;
  load: PageLoader;
}

function entries(kind: "page" | "modal", files: Record<string, PageLoader>): PageEntry[] {
  return Object.entries(files).flatMap(([file, load]) => {
    const route = routeOfPageFile(file);
    return route && route.kind === kind ? [{ file, path: route.path, load }] : [];
  });
}

/** Routes of retired pages: each replaces itself with "/". They share one page instead of a file each. */
export const RETIRED_PATHS = ["/language-test", "/websocket-test", "/spec", "/mock-interview-demo", "/mock-interview/test"] as const;

const loadRetiredPage: PageLoader = () => import("./retired-page");

export function pageEntries(files: Record<string, PageLoader> = pageFiles): PageEntry[] {
  const retired = RETIRED_PATHS.map((path) => ({ file: "/src/app/retired-page.tsx", path, load: loadRetiredPage }));
  return [...entries("page", files), ...retired];
}

export function modalEntries(files: Record<string, PageLoader> = pageFiles): PageEntry[] {
  return entries("modal", files);
}
