import { dayjs } from "@/lib/dates";

/** A Unix time in seconds as HH:mm:ss. */
export function formatClock(seconds: number): string {
  return dayjs.unix(seconds).format("HH:mm:ss");
}
