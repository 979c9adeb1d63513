import dayjs from "dayjs";
import "dayjs/locale/en";
import duration from "dayjs/plugin/duration";
import localizedFormat from "dayjs/plugin/localizedFormat";
import relativeTime from "dayjs/plugin/relativeTime";

/**
 * Extends the date library with localised formats, durations and relative
 * times. Dates keep English formats whatever the interface language.
 */
export function setupDates(): void {
  dayjs.extend(localizedFormat);
  dayjs.extend(duration);
  dayjs.extend(relativeTime);
  dayjs.locale("en");
}

export { dayjs };
