/** Texts of the session record lists, their sync link and the delete dialog. */
export const recordList = {
  statusLabel: "Filter by status",
  statusAll: "All",
  statusInProgress: "In progress",
  statusReady: "Ready",
  statusFinished: "Finished",
  sortLabel: "Sort by start time",
  sortNewest: "Newest first",
  sortOldest: "Oldest first",
  searchLabel: "Search records",
  searchPlaceholder: "Search company or position",
  action: {
    continue: "Continue",
    enter: "Enter",
    details: "Details",
  },
  sync: {
    action: "Sync",
    opening: "Opening…",
    failed: "Could not create the sync link. Please try again.",
    title: "Follow on another device",
    description: "Scan the code or open the link on your phone to follow this session live.",
    loading: "Creating the link…",
    copy: "Copy link",
    copied: "Link copied",
    copyFailed: "Could not copy the link",
    open: "Open link",
  },
  mobileWrittenTest: {
    downloadClient: "Get the desktop client",
  },
  errorTitle: "Could not load the records",
  errorDescription: "Please check your connection and try again.",
  retry: "Retry",
  filteredEmptyTitle: "No matching records",
  filteredEmptyDescription: "Try another keyword or status.",
  resetFilters: "Clear filters",
  refreshing: "Refreshing…",
  delete: {
    interviewTitle: "Delete this interview record?",
    interviewDescription: "The record and its questions and answers are removed for good.",
    writtenTestTitle: "Delete this written-test record?",
    writtenTestDescription: "The record and its answers are removed for good.",
    deleting: "Deleting…",
    success: "Record deleted",
    failed: "Could not delete the record. Please try again.",
  },
};

export const recordsInterview = {
  title: "Interview Records",
  description: "Every interview you ran with the assistant.",
  totalRecords: "Total {{count}} records",
  empty: {
    title: "No interview records yet",
    description: "Start an interview and it will show up here.",
    startButton: "Start your first interview",
  },
  table: {
    company: "Company",
    position: "Position",
    status: "Status",
    startTime: "Start time",
    duration: "Duration",
    actions: "Actions",
  },
  status: {
    inProgress: "In progress",
    ready: "Ready",
    paused: "Paused",
    finished: "Finished",
    deleted: "Deleted",
  },
};

export const recordsWrittenTest = {
  title: "Assessment Records",
  description: "Every written test and assessment you took with the assistant.",
  totalRecords: "{{count}} assessments in total",
  noRecords: "No assessment records yet",
  startFirst: "Start your first assessment",
  empty: {
    title: "No assessment records yet",
    description: "Start an assessment and it will show up here.",
    startButton: "Start your first assessment",
  },
};

export const recordsCommon = {
  none: "None",
};

/** Texts of the desktop-client links that browser pages copy or show. */
export const desktopDownload = {
  windowsLabel: "Windows: ",
  macLabel: "macOS: ",
  unavailable: "Not available yet",
  copySuccess: "Download link copied. Open it on your computer to get the desktop client.",
  copyFailed: "Could not copy the link. Copy it from the dialog.",
  fetchFailed: "Could not get the download link. Please try again.",
  manualTitle: "Get the desktop client",
  manualDescription: "Open this address on your computer to download the desktop client.",
  website: "Download page",
  windows: "Windows",
  mac: "macOS",
  copy: "Copy",
  copySingleSuccess: "{{platform}} link copied",
};
