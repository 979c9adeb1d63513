/**
 * The speech region the page asks for on every "run-task", chosen from the
 * page's time zone. It is only a request: the service names the region it
 * grants in its "direct-speech" answer.
 */
export type RequestedAzureRegion = "japaneast" | "southeastasia" | "northeurope" | "westus2";

export function azureRegionForTimeZone(timeZone: string | null | undefined): RequestedAzureRegion {
  const zone = timeZone ?? "";
  if (zone === "Asia/Tokyo" || zone === "Asia/Seoul") return "japaneast";
  if (zone.startsWith("Asia/") || zone.startsWith("Australia/") || zone.startsWith("Pacific/")) return "southeastasia";
  if (zone.startsWith("Europe/") || zone.startsWith("Africa/")) return "northeurope";
  return "westus2";
}

/** The page's resolved IANA time-zone name ("" when the browser gives none). */
export function pageTimeZone(): string {
  try {
    return Intl.DateTimeFormat().resolvedOptions().timeZone ?? "";
  } catch {
    return "";
  }
}

export function requestedAzureRegion(): RequestedAzureRegion {
  return azureRegionForTimeZone(pageTimeZone());
}
