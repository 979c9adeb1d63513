import dayjs from "dayjs";

/** Unix seconds as "YYYY-MM-DD HH:mm" in local time. */
export function formatKnowledgeTime(seconds: number): string {
  return dayjs(seconds * 1000).format("YYYY-MM-DD HH:mm");
}

