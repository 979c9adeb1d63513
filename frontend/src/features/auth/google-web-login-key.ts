/** Where a browser's pending Google sign-in waits (session storage) while the page is away at Google. */
export const googleWebLoginKey = "brindlow-google-web-login";
