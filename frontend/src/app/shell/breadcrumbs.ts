import { uiKey } from "@/i18n";
import { pageTitleFor, type PageTitle } from "./page-titles";

export interface Crumb {
  /** Where the crumb links to; null for the current page. */
  to: string | null;
  title: PageTitle;
}

const HOME: PageTitle = { key: uiKey("breadcrumbs.home") };

/**
 * The top bar's crumbs: on "/home" only the home crumb (not a link);
 * elsewhere the home crumb linking to "/", then one crumb per path prefix,
 * every one but the last linking to its prefix. On a written-test session
 * the "/interview" crumb links to "/written-test".
 */
export function breadcrumbTrail(path: string, writtenTestSession: boolean): Crumb[] {
  if (path === "/home") return [{ to: null, title: HOME }];
  const segments = path.split("/").filter((segment) => segment !== "");
  const crumbs: Crumb[] = [{ to: "/", title: HOME }];
  segments.forEach((_, index) => {
    const prefix = `/${segments.slice(0, index + 1).join("/")}`;
    const last = index === segments.length - 1;
    const to = last ? null : writtenTestSession && prefix === "/interview" ? "/written-test" : prefix;
    crumbs.push({ to, title: pageTitleFor(prefix, writtenTestSession) });
  });
  if (segments.length === 0) crumbs[0] = { to: null, title: HOME };
  return crumbs;
}
