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

/** Site key of the challenge widget when the build names none: the one the stand-in accepts. */
export const STANDIN_TURNSTILE_SITE_KEY = "standin-site-key";

/**
 * Normalises a base address given as a build setting: blank gives `fallback`;
 * an address without a scheme ("api.example.com", "//api.example.com",
 * "localhost:8002") is taken as https, so it can never become a plain-text
 * http:// or ws:// address; trailing slashes are dropped.
 */
export function normalizeBaseUrl(value: string | undefined, fallback: string = STANDIN_BASE_URL): string {
  let text = (value ?? "").trim();
  if (text === "") text = fallback;
  if (!/^[a-z][a-z0-9+.-]*:\/\//i.test(text)) text = `https://${text.replace(/^\/+/, "")}`;
  return text.replace(/\/+$/, "");
}

const appConfig: AppConfig = Object.freeze({
  API_BASE_URL: normalizeBaseUrl(import.meta.env.VITE_API_BASE_URL),
  STATIC_BASE_URL: normalizeBaseUrl(import.meta.env.VITE_STATIC_BASE_URL),
  APP_BASE_URL: normalizeBaseUrl(import.meta.env.VITE_APP_BASE_URL),
  WWW_BASE_URL: normalizeBaseUrl(import.meta.env.VITE_WWW_BASE_URL),
});

export function getAppConfig(): AppConfig {
  return appConfig;
}

/**
 * The WebSocket form of a base address: https becomes wss and http becomes ws
 * (plain ws only where the base itself is plain http, i.e. the local
 * stand-in); an address without a scheme counts as https.
 */
export function webSocketBaseUrl(base: string): string {
  const url = new URL(normalizeBaseUrl(base));
  if (url.protocol === "https:") url.protocol = "wss:";
  else if (url.protocol === "http:") url.protocol = "ws:";
  else if (url.protocol !== "wss:" && url.protocol !== "ws:") throw new Error(`no WebSocket form for a ${url.protocol} address`);
  return url.toString().replace(/\/+$/, "");
}

/**
 * The origin of the challenge widget's script (`/turnstile/v0/api.js` below
 * it); the stand-in serves a fake widget at the same path.
 */
export const TURNSTILE_SCRIPT_ORIGIN = normalizeBaseUrl(import.meta.env.VITE_TURNSTILE_SCRIPT_ORIGIN);

/** The challenge widget's site key (browser only; may be empty, which turns the browser check into an error). */
export const TURNSTILE_SITE_KEY = (import.meta.env.VITE_TURNSTILE_SITE_KEY ?? STANDIN_TURNSTILE_SITE_KEY).trim();

/** The support e-mail address (support dialog, home page). */
export const SUPPORT_EMAIL = (import.meta.env.VITE_SUPPORT_EMAIL ?? "").trim() || "support@brindlow.app";

/** The address the error page asks users to send error reports to; the support address unless the build names another. */
export const ERROR_REPORT_EMAIL = (import.meta.env.VITE_ERROR_REPORT_EMAIL ?? "").trim() || SUPPORT_EMAIL;

/**
 * The product's own web domain (for example "brindlow.app"), lower case, or ""
 * when the build names none (the local stand-in has no web domain). Pages of
 * this domain or its subdomains never stay in the desktop window.
 */
export const PRODUCT_WEB_DOMAIN = (import.meta.env.VITE_PRODUCT_WEB_DOMAIN ?? "").trim().toLowerCase().replace(/^\.+|\.+$/g, "");

/**
 * Socket origin of the ElevenLabs realtime speech-to-text service. A build
 * setting only: the recognition control stream names the provider and hands
 * out its token, never the address the page connects to. The default is the
 * stand-in, which speaks the provider's realtime protocol; a release build
 * passes "wss://api.elevenlabs.io".
 */
export const ELEVENLABS_ORIGIN = speechProviderOrigin(import.meta.env.VITE_ELEVENLABS_ORIGIN, "ws://127.0.0.1:8002");

/** The stand-in's Azure-shaped recognition endpoint (the default of `AZURE_SPEECH_ENDPOINT`). */
export const STANDIN_AZURE_SPEECH_ENDPOINT = "ws://127.0.0.1:8002/speech/recognition/conversation/cognitiveservices/v1";

/**
 * The socket address the Azure speech library connects to, or null for the
 * vendor's own host of the region the service granted (the setting's value
 * "region", which a release build passes). The default is the stand-in.
 */
export const AZURE_SPEECH_ENDPOINT = azureSpeechEndpoint(import.meta.env.VITE_AZURE_SPEECH_ENDPOINT);

/** A ws:// or wss:// origin without a trailing slash; blank gives `fallback`, no scheme counts as wss. */
export function speechProviderOrigin(value: string | undefined, fallback: string): string {
  let text = (value ?? "").trim();
  if (text === "") text = fallback;
  if (!/^[a-z][a-z0-9+.-]*:\/\//i.test(text)) text = `wss://${text.replace(/^\/+/, "")}`;
  const url = new URL(text);
  if (url.protocol !== "ws:" && url.protocol !== "wss:") throw new Error(`a speech provider origin must be ws:// or wss://, not ${url.protocol}`);
  return url.origin;
}

export function azureSpeechEndpoint(value: string | undefined): string | null {
  const text = (value ?? "").trim();
  if (text === "region") return null;
  if (text === "") return STANDIN_AZURE_SPEECH_ENDPOINT;
  const url = new URL(text);
  if (url.protocol !== "ws:" && url.protocol !== "wss:") throw new Error(`the Azure speech endpoint must be ws:// or wss://, not ${url.protocol}`);
  return url.toString();
}

/**
 * The tutorial video of the live session page: `tutorialVideoUrl` is the
 * video's page on the video site (none: the page offers no tutorial);
 * `videoSiteOrigin` is that site, whose "/video/<id>" pages play in
 * `videoPlayerUrl`, the site's embedded player.
 */
export const tutorialVideoUrl = (import.meta.env.VITE_TUTORIAL_VIDEO_URL ?? "").trim();
export const videoSiteOrigin = (import.meta.env.VITE_VIDEO_SITE_ORIGIN ?? "").trim();
export const videoPlayerUrl = (import.meta.env.VITE_VIDEO_PLAYER_URL ?? "").trim();
