/**
 * The from-me marker: pages opened from the Me page carry the query
 * parameter `from` = "me", so the shell keeps the Me tab active and leads
 * back to it, and list pages keep the marker on the links they open.
 */

function queryOf(search: string | URLSearchParams): URLSearchParams {
  return typeof search === "string" ? new URLSearchParams(search) : search;
}

/** The query parameter `from` is "me". */
export function isFromMe(search: string | URLSearchParams): boolean {
  return queryOf(search).get("from") === "me";
}

/** The query (with or without its "?") with `from` set to "me", returned with a leading "?". */
export function withFromMeSearch(search: string): string {
  const query = new URLSearchParams(search.startsWith("?") ? search.slice(1) : search);
  query.set("from", "me");
  return `?${query.toString()}`;
}

/** The path with `from` = "me" in its query (the text after the first "?"). */
export function withFromMePath(path: string): string {
  const at = path.indexOf("?");
  return at < 0 ? `${path}${withFromMeSearch("")}` : `${path.slice(0, at)}${withFromMeSearch(path.slice(at + 1))}`;
}

/** `path` with the marker when the current query has it, else unchanged. */
export function keepFromMe(search: string, path: string): string {
  return isFromMe(search) ? withFromMePath(path) : path;
}

/** The location with the marker in its `search` when the current query has it, else unchanged. */
export function keepFromMeLocation<L extends { pathname?: string; search?: string }>(search: string, location: L): L {
  return isFromMe(search) ? { ...location, search: withFromMeSearch(location.search ?? "") } : location;
}
