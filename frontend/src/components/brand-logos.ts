/** The product's wordmark images (files of public/): one for light backgrounds, one for dark ones. */
export const brandLogoLight = "/brindlow-wordmark.svg";
export const brandLogoDark = "/brindlow-wordmark-dark.svg";
