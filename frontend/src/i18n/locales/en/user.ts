/** The account menu: the profile, the settings and signing out. */
export const user = {
  profile: "Profile",
  settings: "Settings",
  logout: "Sign Out",
};
