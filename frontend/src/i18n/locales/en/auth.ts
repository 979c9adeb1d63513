export const auth = {
  publicTitle: "Browse first",
  publicDescription: "Feature guides, entry points, updates, and account service previews are available to browse.",
  loginRequired: "Sign in to continue",
  loginDescription: "Sign in to use all features.",
  loginToView: "Sign in to view",
  loginAction: "Sign in",
};
