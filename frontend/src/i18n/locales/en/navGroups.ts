export const navGroups = {
  accountServices: "Account Services",
  interviewAssistant: "Interview Assistant",
  dataManagement: "Data Management",
};
