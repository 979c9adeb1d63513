import { i18n, uiKey } from "@/i18n";

type Translate = (key: "common.hour" | "common.minute" | "common.second") => string;

const HOUR = uiKey("common.hour");
const MINUTE = uiKey("common.minute");
const SECOND = uiKey("common.second");

/**
 * A number of seconds as "1 Hour 2 Minute 5 Second" in the interface
 * language; without hours the text begins with a space (" 5 Second"), and a
 * negative value is shown as it is ("-5 Second").
 */
export function formatDuration(seconds: number, translate: Translate = (key) => i18n.t(key)): string {
  if (seconds < 0) return `${seconds} ${translate(SECOND)}`;
  const hours = Math.floor(seconds / 3600);
  const minutes = Math.floor((seconds % 3600) / 60);
  const rest = seconds % 60;
  let text = "";
  if (hours !== 0) text += `${hours} ${translate(HOUR)}`;
  if (minutes !== 0) text += ` ${minutes} ${translate(MINUTE)}`;
  text += ` ${rest} ${translate(SECOND)}`;
  return text;
}
