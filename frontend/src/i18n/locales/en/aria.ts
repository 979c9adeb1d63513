export const aria = {
  sidebarNavigation: "Main navigation",
  mobileTabNavigation: "Main sections",
  openMenu: "Open navigation menu",
};
