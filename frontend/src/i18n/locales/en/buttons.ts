export const buttons = {
  startInterview: "Start Interview",
  interviewShort: "Interview",
  startWrittenTest: "Start Assessment",
  assessmentShort: "Assessment",
  userManual: "User manual",
  logout: "Sign Out",
  collapseSidebar: "Collapse sidebar",
  expandSidebar: "Expand sidebar",
  expandAll: "Expand all",
  collapse: "Collapse",
};
