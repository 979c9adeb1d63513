const mobileAgent = /Android|webOS|iPhone|iPad|iPod|BlackBerry|IEMobile|Opera Mini/i;

/** Whether a user agent string names a phone or tablet browser. */
export function isMobileAgent(userAgent: string): boolean {
  return mobileAgent.test(userAgent);
}
