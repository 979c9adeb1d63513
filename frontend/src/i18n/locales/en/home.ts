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

export const home = {
  eyebrow: "Your interview copilot",
  welcome: "Welcome back, {{username}}",
  welcomeGuest: "Welcome to Brindlow",
  guestName: "Guest",
  start: "Start",
  motivational: {
    phrases: [
      "Every interview is practice for the next one.",
      "Preparation turns nerves into confidence.",
      "Answer the question they asked, then stop.",
      "Your experience is your best story.",
      "A calm pause beats a rushed answer.",
      "Small steps every day add up to offers.",
      "Know your resume better than anyone.",
      "Curiosity is a strength: ask good questions.",
      "Clear thinking shows in clear answers.",
      "Rejection is information, not a verdict.",
      "You were invited because they saw potential.",
      "Practise out loud; it sounds different in your head.",
      "Specific examples beat general claims.",
      "Breathe, listen, then answer.",
      "Progress, not perfection.",
      "Show how you think, not only what you know.",
      "Today's effort is tomorrow's ease.",
      "Be the candidate you would hire.",
      "Each question is a chance to shine.",
      "Confidence comes from having done the work.",
    ],
  },
  sections: { start: "Start a session", prepare: "Prepare", quickAccess: "Quick access" },
  features: {
    aiInterview: { title: "Interview assistant", description: "Hears the interviewer and suggests answers live, out of sight of screen sharing." },
    aiWrittenTest: { title: "Assessment assistant", description: "Answers written tests and online assessments from screenshots." },
    mockInterview: { title: "Mock interview", description: "Practise aloud with an AI interviewer and get a report." },
    resumeManagement: { title: "Resumes", description: "Keep your resumes so answers match your experience." },
    knowledgeBase: { title: "Knowledge base", description: "Add your own notes and answers for the assistant to use." },
    prediction: { description: "See the questions likely to come up for a role." },
    interviewRecord: { title: "Interview history" },
  },
  mobileFeatures: {
    aiInterview: { title: "Interview", description: "Live answers during interviews." },
    aiWrittenTest: { title: "Assessment", description: "Answers from screenshots." },
    mockInterview: { title: "Mock interview", description: "Practise with AI." },
    resumeManagement: { description: "Your resumes." },
    knowledgeBase: { description: "Your notes and answers." },
    prediction: { description: "Likely questions." },
  },
  quickAccess: { assessments: "Assessment records", mock: "Mock interviews", desktop: "Download the desktop client" },
  contactSupport: {
    button: "Contact support",
    title: "Contact support",
    description: "Questions, problems or ideas? We answer every message.",
    email: "E-mail",
    wecom: "Or scan the code to chat with our support team.",
    qrAlt: "Support chat QR code",
  },
};

export const notFound = {
  title: "Page not found",
  description: "There is no page at {{path}}.",
  backHome: "Go to the home page",
};
