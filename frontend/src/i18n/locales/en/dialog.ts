export const dialog = {
  logoutTitle: "Are you sure you want to logout?",
  logoutDescription: "This action will log you out of your account and you will need to log in again.",
  cancel: "Cancel",
  confirm: "Confirm",
};
