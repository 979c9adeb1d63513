/** How long a sync connection reuses a short token before it asks for a fresh one. */
export const syncTokenCacheMs = 110 * 60 * 1000;

/** Reuses a short token for 110 minutes; `drop` (first reconnect attempt) forces a fresh one. */
export class SyncShortTokenCache {
  private token: string | null = null;
  private refreshAt = 0;
  constructor(
    private readonly fetchToken: () => Promise<string>,
    private readonly now: () => number = Date.now,
  ) {}
  async get(): Promise<string> {
    if (this.token !== null && this.refreshAt > this.now()) return this.token;
    const token = await this.fetchToken();
    this.token = token;
    this.refreshAt = this.now() + syncTokenCacheMs;
    return token;
  }
  drop(): void {
    this.token = null;
    this.refreshAt = 0;
  }
}
