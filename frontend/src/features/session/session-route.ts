/** The address of a session record's live page, and the record id it names. */
export const writtenTestSource = "written-test";

export interface SessionRoute {
  pathname: "/interview/:slug";
  params: { slug: string };
  search?: string;
}

export function sessionRouteFor(recordId: number | string, options: { writtenTest?: boolean } = {}): SessionRoute {
  const route: SessionRoute = { pathname: "/interview/:slug", params: { slug: String(recordId) } };
  if (options.writtenTest) route.search = `?source=${writtenTestSource}`;
  return route;
}

/** The same route as one address. */
export function sessionHref(recordId: number | string, options: { writtenTest?: boolean } = {}): string {
  const route = sessionRouteFor(recordId, options);
  return `/interview/${encodeURIComponent(route.params.slug)}${route.search ?? ""}`;
}

/** The record id of a "/interview/:slug" address: a positive integer, else null (and no request is made). */
export function parseSessionSlug(slug: string | undefined | null): number | null {
  if (typeof slug !== "string" || !/^[1-9][0-9]*$/.test(slug)) return null;
  const id = Number(slug);
  return Number.isSafeInteger(id) ? id : null;
}
