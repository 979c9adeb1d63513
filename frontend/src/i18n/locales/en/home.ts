/** Texts of the home page and the assistant landing. */
const copilotDescriptions = {
  interview: {
    chooseMode: "Choose where the interview runs.",
    modeOne: { description: "Run the assistant on the computer of the interview: it hears the call, reads the screen and stays out of screen sharing." },
    modeTwo: { description: "Keep your phone beside the computer: it listens through the microphone and shows answers on its screen." },
    recordsHint: "Review the questions and answers of past interviews.",
  },
  writtenDescription: "Written tests and online assessments run in the desktop client.",
  written: {
    desktop: { description: "The desktop client reads questions from the screen and answers them while the test runs." },
    review: { description: "Review the answers of past assessments." },
  },
  mockDescription: "Practise with an AI interviewer before the real thing.",
  mock: {
    practice: { description: "An AI interviewer asks questions for your role; answer aloud and get feedback." },
    records: { description: "Read the reports of your mock interviews." },
  },
};

export const mobileCopilot = {
  title: "AI Assistant",
  subtitle: "Interviews, assessments and practice in one place.",
  tabs: { interview: "Interview", written: "Assessment", mock: "Mock" },
  interviewTitle: "Interview assistant",
  writtenTitle: "Assessment assistant",
  mockTitle: "Mock interview",
  badges: { desktopRecommended: "Desktop recommended", mobileRecommended: "Works on phone", quickPractice: "Quick practice" },
  downloadClient: "Copy desktop client link",
  startInterview: "Start interview",
  mockPractice: "Start practising",
  viewInterviewRecords: "Interview records",
  viewWrittenRecords: "Assessment records",
  viewMockRecords: "Mock interview records",
  ...copilotDescriptions,
  interview: {
    ...copilotDescriptions.interview,
    modeOne: { ...copilotDescriptions.interview.modeOne, title: "On this computer", pointOne: "Hears system audio and the microphone", pointTwo: "Screenshots and a window hidden from sharing" },
    modeTwo: { ...copilotDescriptions.interview.modeTwo, title: "On your phone", pointOne: "Nothing to install", pointTwo: "Listens through the phone's microphone" },
  },
  written: {
    ...copilotDescriptions.written,
    desktop: { ...copilotDescriptions.written.desktop, title: "In the desktop client", pointOne: "Screenshot questions with one key", pointTwo: "Answers stream beside the test" },
  },
  mock: {
    ...copilotDescriptions.mock,
    practice: { ...copilotDescriptions.mock.practice, title: "Practice with AI", pointOne: "Questions for your position", pointTwo: "A report after every session" },
  },
  compact: {
    interview: {
      chooseMode: "Pick a mode.",
      modeOne: { description: "Best on the interview computer." },
      modeTwo: { description: "Listens with the phone's microphone." },
      recordsHint: "Past interviews.",
    },
    writtenDescription: "Runs in the desktop client.",
    written: { desktop: { description: "Reads questions from the screen." }, review: { description: "Past assessments." } },
    mockDescription: "Practise with an AI interviewer.",
    mock: { practice: { description: "Answer aloud, get feedback." }, records: { description: "Mock interview reports." } },
  },
};
