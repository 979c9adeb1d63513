export const common = {
  details: "Details",
  delete: "Delete",
  cancel: "Cancel",
  save: "Save",
  confirmDelete: "Confirm Delete",
  hour: "Hour",
  minute: "Minute",
  second: "Second",
  loading: "Loading...",
  language: "Language",
  back: "Back",
};
