/**
 * The mock interview pages: the position chooser, the live interview, the
 * records and the report ("mockInterview"), and the live page's texts kept
 * in the "interfaceText" group.
 */
export const mockInterview = {
  index: {
    title: "Select Interview Position",
    subtitle: "Choose your target position and start the AI mock interview experience",
    searchPlaceholder: "Search position name or category...",
    categoryAll: "All",
    previousPage: "Previous",
    nextPage: "Next",
    selectedPosition: "Selected Position",
    startInterview: "Start Mock Interview",
    startingInterview: "Starting interview...",
    noResults: {
      title: "No relevant positions found",
      description: "Try other keywords or categories. We will continue to add more positions",
      resetFilters: "Reset Filters",
    },
  },
  interview: {
    initializing: "Initializing mock interview...",
    welcomeMessage: "Welcome to the mock interview. I'm your AI interviewer. Let's get started!",
    endConfirmTitle: "End interview?",
    sessionNotFound: "Session not found",
    microphoneGate: {
      title: "Check Microphone Before Starting",
      checking: "Checking microphone permission...",
      description: "We need to confirm your microphone is available before starting the mock interview.",
      blockedTitle: "Microphone is unavailable",
      permissionDenied: "Microphone permission was not granted. Please allow microphone access in your browser or system settings and try again.",
      deviceNotFound: "No microphone device was detected. Please connect a microphone and try again.",
      deviceBusy: "Your microphone may be in use by another app. Please close the other app and try again.",
      unknownError: "Microphone check failed. Please review your device and permission settings, then try again.",
      back: "Back to List",
      retry: "Try Again",
    },
    recording: {
      sessionRestored: "Resumed your in-progress mock interview",
      processing: "Recognition completed, processing...",
      active: "Recording, click to stop",
      interviewerSpeaking: "Click to interrupt voice playback and answer now",
      clickToStart: "Click to start voice answer",
      start: "Start answering",
      stop: "Stop recording",
    },
    connectionError: {
      message: "Connection problem detected. Check your network or reconnect manually.",
      reconnect: "Reconnect",
    },
  },
  record: {
    eyebrow: "Mock interview records",
    title: "Mock Interview Records",
    description: "Review your mock interview history, reflect on your performance, and continuously improve",
    startMockInterview: "Start Mock Interview",
    finish: "Finish interview",
    finishing: "Finishing…",
    finishFailed: "Unable to finish the interview. Please try again.",
    empty: {
      title: "No mock interview records yet",
      description: "Start your first AI mock interview to improve your interview skills and increase your job success rate",
      startButton: "Start First Mock Interview",
    },
    status: {
      waiting: "Waiting",
      inProgress: "In Progress",
      generating: "Generating Report",
      finished: "Finished",
    },
  },
  detail: {
    notFound: "Mock interview record not found",
    startTime: "Start Time",
    duration: "Duration",
    questionCount: "Questions",
    answerCount: "Answers",
    totalDuration: "Total Duration",
    report: "Interview Report",
    noMessages: "No conversation records",
    aiInterviewer: "AI Interviewer",
    candidate: "Candidate",
    reportTitle: "Interview Assessment Report",
  },
};

export const mockInterviewInterfaceText = {
  liveMockInterview: "Mock interview",
  endInterview: "End interview",
  interviewInProgress: "Interview in progress",
  connecting: "Connecting…",
  connectionIssue: "Connection issue",
  conversation: "Conversation",
  naturalAnswerHint: "Answer as you would in an interview. Keep your response clear and focused.",
  aiInterviewer: "AI interviewer",
  interviewTips: "Interview tips",
  answerDirectly: "Answer the question directly and include a concrete example.",
  waitForNextQuestion: "When you're finished, wait for the next question.",
  endMockConfirmation: "End this mock interview? Your feedback report will be available in your mock interview history.",
  confirmEnd: "End interview",
  ending: "Ending…",
};
