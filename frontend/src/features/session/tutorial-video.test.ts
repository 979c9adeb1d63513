import { describe, expect, it } from "vitest";
import { toEmbeddedPlayerUrl } from "./tutorial-video";

const site = { origin: "https://videos.example", player: "https://player.videos.example/player.html" };

describe("toEmbeddedPlayerUrl", () => {
  it.each([
    ["a video page of the site", "https://videos.example/video/AbC123xyz", "https://player.videos.example/player.html?bvid=AbC123xyz&autoplay=1&loop=1&muted=0"],
    ["with a trailing slash and a query", "https://videos.example/video/AbC123xyz/?t=30", "https://player.videos.example/player.html?bvid=AbC123xyz&autoplay=1&loop=1&muted=0"],
    ["another site stays", "https://elsewhere.example/video/AbC123xyz", "https://elsewhere.example/video/AbC123xyz"],
    ["another path stays", "https://videos.example/list/AbC123xyz", "https://videos.example/list/AbC123xyz"],
    ["an id of another form stays", "https://videos.example/video/Ab-C", "https://videos.example/video/Ab-C"],
    ["not an address stays", "tutorial", "tutorial"],
  ])("%s", (_name, address, expected) => {
    expect(toEmbeddedPlayerUrl(address, site)).toBe(expected);
  });

  it("without a configured site every address stays", () => {
    expect(toEmbeddedPlayerUrl("https://videos.example/video/AbC123xyz", { origin: "", player: "" })).toBe("https://videos.example/video/AbC123xyz");
  });
});
