/**
 * The tutorial video's player address: a video page of the configured video
 * site ("/video/" and the video's id) plays in that site's embedded player,
 * looping with sound; any other address is used as it is.
 */
import { tutorialVideoUrl, videoPlayerUrl, videoSiteOrigin } from "@/config/app-config";

export { tutorialVideoUrl };

export interface VideoSite {
  /** The site's origin ("https://videos.example"). */
  origin: string;
  /** Its embedded player ("https://player.videos.example/player.html"). */
  player: string;
}

const configuredSite: VideoSite = { origin: videoSiteOrigin, player: videoPlayerUrl };
const videoPath = /^\/video\/([A-Za-z0-9]+)\/?$/;

export function toEmbeddedPlayerUrl(address: string, site: VideoSite = configuredSite): string {
  if (!site.origin || !site.player) return address;
  let page: URL;
  let origin: string;
  let player: URL;
  try {
    page = new URL(address);
    origin = new URL(site.origin).origin;
    player = new URL(site.player);
  } catch {
    return address;
  }
  const match = videoPath.exec(page.pathname);
  if (page.origin !== origin || !match) return address;
  player.searchParams.set("bvid", match[1]!);
  player.searchParams.set("autoplay", "1");
  player.searchParams.set("loop", "1");
  player.searchParams.set("muted", "0");
  return player.toString();
}
