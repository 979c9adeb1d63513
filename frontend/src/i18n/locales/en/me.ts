/** Texts of the Me page. */
export const mePage = {
  promotion: {
    title: "Invite friends, get more practice time",
    primaryAction: "Invite friends",
  },
  personal: {
    recordsTitle: "My records",
    interviewRecords: "Interview records",
    interviewRecordsDescription: "Questions and answers of your interviews",
    writtenRecords: "Assessment records",
    writtenRecordsDescription: "Answers of your written tests",
    mockRecords: "Mock interviews",
    mockRecordsDescription: "Practice sessions and their reports",
    resourcesTitle: "My material",
    resume: "Resumes",
    resumeDescription: "The resumes answers are based on",
    hotwords: "Hot words",
    hotwordsDescription: "Terms the recogniser should know",
    knowledge: "Knowledge base",
    knowledgeDescription: "Your own notes and answers",
  },
};
