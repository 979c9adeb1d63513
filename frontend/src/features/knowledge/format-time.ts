import dayjs from "dayjs";

/** Unix seconds as "YYYY-MM-DD HH:mm" in local time. */
export function formatKnowledgeTime(seconds: number): string {
  return dayjs(seconds * 1000).format("YYYY-MM-DD HH:mm");
}

/** Keeps the mobile shell's "hideBottomTab" marker of the current address on a link. */
export function withBottomTabMarker(path: string, search: string): string {
  return new URLSearchParams(search).get("hideBottomTab") === "true" ? `${path}?hideBottomTab=true` : path;
}
