export const common = {
  details: "Details",
  delete: "Delete",
  cancel: "Cancel",
  save: "Save",
  confirmDelete: "Confirm Delete",
  loading: "Loading...",
  language: "Language",
};
