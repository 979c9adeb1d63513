export const auth = {
  loginRequired: "Sign in to continue",
  loginDescription: "Sign in to use all features.",
  loginAction: "Sign in",
};
