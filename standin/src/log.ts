// Console output of the stand-in. Secrets (session tokens, short tokens,
// bot-check transactions) are never printed in full: `redact` keeps only the
// token's prefix and length, and `redactUrl` does the same for query values.

export interface Logger {
  info(message: string): void;
  warn(message: string): void;
}

export const consoleLogger: Logger = {
  info: (message) => console.log(`[standin] ${message}`),
  warn: (message) => console.warn(`[standin] ${message}`),
};

export const silentLogger: Logger = { info: () => {}, warn: () => {} };

const secretQueryKeys = new Set(["token", "short_token", "jwt-token", "transaction", "authorization", "Authorization"]);

export function redact(value: string | null | undefined): string {
  if (!value) return "(none)";
  return `${value.slice(0, 3)}…(${value.length} chars)`;
}

/** Path and query of a request address with secret query values redacted. */
export function redactUrl(url: URL): string {
  const params = new URLSearchParams();
  for (const [key, value] of url.searchParams) {
    params.append(key, secretQueryKeys.has(key) ? redact(value) : value);
  }
  const query = params.toString();
  return query ? `${url.pathname}?${decodeURIComponent(query)}` : url.pathname;
}
