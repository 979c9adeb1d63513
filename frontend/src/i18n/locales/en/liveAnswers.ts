/**
 * Texts of the live answer cards: question cards, streamed answers, the tool
 * trace and Markdown code blocks. Merged into the "interview", "common" and
 * "interfaceText" groups of the English tree.
 */
export const liveAnswersInterview = {
  input: {
    placeholder: "Type a question and press Enter",
    send: "Send",
  },
  answerNow: "Answer now",
  fastResponse: {
    label: "Fast response",
  },
  errors: {
    messageUpdateFailed: "Failed to update the answer",
  },
  detail: {
    identifying: "Identifying...",
    interviewer: "Interviewer",
    candidate: "Candidate",
    collectedImage: "Collected for a multi-image question",
    emptyAnswer: "No answer was returned for this question.",
    thinking: "Thinking",
    clickToCollapse: "Click to collapse",
    clickToExpand: "Click to expand",
    aiAssistant: "AI Assistant Answer",
    aiThinking: "AI is thinking...",
    copySuccess: "Answer copied",
    copyFailed: "Copy failed",
    parseSSEError: "Failed to parse a streamed answer event",
    visionProgress: {
      uploading: "Uploading the screenshot...",
      aiThinking: "AI is reading the screenshot...",
    },
    toolTrace: {
      tools: {
        web_search: "Web search",
        image_process: "Image processing",
        calculator: "Calculator",
        code_interpreter: "Code interpreter",
        knowledge_recall: "Knowledge base",
      },
      status: {
        in_progress: "In progress",
        completed: "Completed",
        failed: "Failed",
        skipped: "Skipped",
      },
      summary: {
        web_search: {
          in_progress: "Searching the web",
          failed: "Web search failed",
          skipped: "Web search skipped",
          completed: "Searched the web",
          completedWithCount: "Searched {{count}} sources",
        },
        image_process: {
          in_progress: "Processing images",
          failed: "Image processing failed",
          skipped: "Image processing skipped",
          completed: "Processed images",
          completedWithCount: "Processed {{count}} images",
        },
        calculator: {
          in_progress: "Calculating",
          failed: "Calculation failed",
          skipped: "Calculation skipped",
          completed: "Calculated",
        },
        code_interpreter: {
          in_progress: "Running code",
          failed: "Code run failed",
          skipped: "Code run skipped",
          completedWithCount: "Ran code {{count}} times",
        },
        knowledge_recall: {
          in_progress: "Searching the knowledge base",
          failed: "Knowledge search failed",
          skipped: "Knowledge search skipped",
          completed: "Searched the knowledge base",
        },
      },
      stages: {
        started: "Started",
        searching: "Searching",
        reading: "Reading sources",
        calculating: "Calculating",
        processing: "Processing",
        recalling: "Recalling knowledge",
        completed: "Completed",
        failed: "Failed",
        skipped: "Skipped",
      },
      imageCount: "Images: {{count}}",
      imageActions: "Image operations",
      imageIndex: "Image {{index}}",
      imageActionTypes: {
        process: "Process",
        crop: "Crop",
        rotate: "Rotate",
        scale: "Scale",
        zoom: "Zoom",
        draw_line: "Draw line",
        annotate: "Annotate",
        enhance: "Enhance",
      },
      imageActionDetails: {
        bbox: "Area {{bbox}}",
        crop: "Cropped",
        degree: "Rotated {{degree}}°",
        scale: "Scaled ×{{scale}}",
        points: "Points {{points}}",
        drawLine: "Line drawn",
      },
      knowledgeItems: "Knowledge items",
      sources: "Sources",
      untitledSource: "Untitled source",
      imagePreviewLoading: "Loading image...",
      imagePreviewUnavailable: "Image unavailable",
      code: {
        execution: "Run {{count}}",
        source: "Code",
        output: "Output",
        noOutput: "No output",
        truncated: "Output truncated",
        noDetails: "No run details available",
        stages: {
          queued: "Queued",
          running: "Running code",
          result: "Result ready",
          completed: "Completed",
          failed: "Failed",
        },
        status: {
          queued: "Queued",
          running: "Running",
          in_progress: "Running",
          completed: "Completed",
          failed: "Failed",
          incomplete: "Incomplete",
          cancelled: "Cancelled",
        },
      },
    },
  },
};

export const liveAnswersCommon = {
  copy: "Copy",
  copied: "Copied",
  copyFailed: "Copy failed. Please select and copy the content manually.",
};

export const liveAnswersInterfaceText = {
  unexpectedError: "Something went wrong. Please try again.",
  requestFailed: "The request failed. Please try again.",
};
