export const nav = {
  home: "Home",
  share: "Invite Friends",
  interview: "Interviews",
  writtenTest: "Assessments",
  mockInterview: "Mock Interview",
  prediction: "Question Prediction",
  resume: "Resumes",
  knowledge: "Knowledge Base",
  hotwords: "Hot Words",
  clientDownload: "Download Client",
};
