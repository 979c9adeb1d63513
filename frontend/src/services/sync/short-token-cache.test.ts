import { describe, expect, it } from "vitest";
import { SyncShortTokenCache } from "./short-token-cache";

describe("SyncShortTokenCache", () => {
  it("reuses the short token for 110 minutes and fetches a fresh one after a drop", async () => {
    let now = 0;
    let n = 0;
    const cache = new SyncShortTokenCache(async () => `t${++n}`, () => now);
    expect(await cache.get()).toBe("t1");
    now = 110 * 60 * 1000 - 1;
    expect(await cache.get()).toBe("t1");
    now += 1;
    expect(await cache.get()).toBe("t2");
    cache.drop();
    expect(await cache.get()).toBe("t3");
  });
});
