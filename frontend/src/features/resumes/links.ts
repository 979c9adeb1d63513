/** Keeps the Me page's marker (`from=me`) of the current address on a link, so the shell keeps the Me tab active. */
export function keepFromMe(path: string, search: string): string {
  if (new URLSearchParams(search).get("from") !== "me") return path;
  return `${path}${path.includes("?") ? "&" : "?"}from=me`;
}
