/**
 * Build settings of the front end. Every value is fixed when the front end is
 * built (Vite reads VITE_* variables from the environment or from .env files);
 * the defaults point at the local stand-in service on 127.0.0.1:8002, so a
 * plain `npm run build` talks to the stand-in and a release build passes the
 * real addresses.
 */

/** The four base addresses of the service, absolute origins without a trailing slash. */
export interface AppConfig {
  readonly API_BASE_URL: string;
  readonly STATIC_BASE_URL: string;
  readonly APP_BASE_URL: string;
  readonly WWW_BASE_URL: string;
}

export const STANDIN_BASE_URL = "http://127.0.0.1:8002";

/** The origin the desktop host serves the embedded front end from. */
export const LOCAL_ORIGIN = "brindlow://localhost";

function baseUrl(value: string | undefined): string {
  const text = (value ?? "").trim();
  return (text === "" ? STANDIN_BASE_URL : text).replace(/\/+$/, "");
}

const appConfig: AppConfig = Object.freeze({
  API_BASE_URL: baseUrl(import.meta.env.VITE_API_BASE_URL),
  STATIC_BASE_URL: baseUrl(import.meta.env.VITE_STATIC_BASE_URL),
  APP_BASE_URL: baseUrl(import.meta.env.VITE_APP_BASE_URL),
  WWW_BASE_URL: baseUrl(import.meta.env.VITE_WWW_BASE_URL),
});

export function getAppConfig(): AppConfig {
  return appConfig;
}

/**
 * The product's own web domain (for example "brindlow.app"), lower case, or ""
 * when the build names none (the local stand-in has no web domain). Pages of
 * this domain or its subdomains never stay in the desktop window.
 */
export const PRODUCT_WEB_DOMAIN = (import.meta.env.VITE_PRODUCT_WEB_DOMAIN ?? "").trim().toLowerCase().replace(/^\.+|\.+$/g, "");
