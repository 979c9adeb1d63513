export const breadcrumbs = {
  home: "Home",
};
