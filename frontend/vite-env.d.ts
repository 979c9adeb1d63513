/// <reference types="vite/client" />

// Build settings of the front end (see README.md, "Build settings").
interface ImportMetaEnv {
  readonly VITE_API_BASE_URL?: string;
  readonly VITE_STATIC_BASE_URL?: string;
  readonly VITE_APP_BASE_URL?: string;
  readonly VITE_WWW_BASE_URL?: string;
  readonly VITE_PRODUCT_WEB_DOMAIN?: string;
  readonly VITE_TURNSTILE_SITE_KEY?: string;
  /** The product web site's download address (update failure texts). */
  readonly VITE_DOWNLOAD_URL?: string;
  readonly VITE_TURNSTILE_SCRIPT_ORIGIN?: string;
  readonly VITE_SUPPORT_EMAIL?: string;
  /** The error page's report address (none: the support address). */
  readonly VITE_ERROR_REPORT_EMAIL?: string;
  /** The release folder of the download page's "latest.json" (none: "/releases" on the static-content host). */
  readonly VITE_RELEASE_BASE_URL?: string;
  /** Storage origins of answer images, comma-separated. */
  readonly VITE_STORAGE_BASE_URL?: string;
  /** Socket origin of the realtime speech-to-text provider (ws:// or wss://). */
  readonly VITE_ELEVENLABS_ORIGIN?: string;
  /** Socket address of the Azure speech endpoint; "region" uses the vendor's host of the granted region. */
  readonly VITE_AZURE_SPEECH_ENDPOINT?: string;
  /** The session page's tutorial video: its page on the video site (none: no tutorial). */
  readonly VITE_TUTORIAL_VIDEO_URL?: string;
  /** The video site whose "/video/<id>" pages are played in its embedded player. */
  readonly VITE_VIDEO_SITE_ORIGIN?: string;
  /** The video site's embedded-player address. */
  readonly VITE_VIDEO_PLAYER_URL?: string;
}

interface ImportMeta {
  readonly env: ImportMetaEnv;
}
