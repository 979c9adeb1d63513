/**
 * Texts of image questions: the screenshot toolbar, multi-image collection,
 * periodic screenshots and the image-question errors. Merged into the
 * "interview" and "interfaceText" groups of the English tree.
 */
export const imageQuestionsInterview = {
  errors: {
    imageUploadFailed: "Image upload failed",
  },
  detail: {
    screenshotFailed: "Screenshot failed:",
    accessibilityPermissionRequired: "Triple-click screenshots need the accessibility permission. Allow it in the system settings and try again.",
  },
  shortcutGuide: {
    status: {
      capturing: "Capturing",
    },
  },
  fullScreenshot: "Full screenshot",
  multiImageStarted: "Multi-image question started. Keep taking screenshots, then click “Finish and ask”",
  multiImageUploadingWait: "{{count}} image(s) still uploading. Please finish after upload completes",
  multiImageEmptyExit: "No images collected. Multi-image mode exited",
  multiImageQuestion: "Multi-image question",
  multiImageCompleteAndAsk: "Finish and ask",
  multiImageExit: "Exit multi-image",
  multiImageUploadingButton: "Uploading...",
  multiImageCountBadge: "{{count}} img",
  multiImageUploadingHint: "{{count}} image(s) uploading. Please wait",
  multiImageCollectingHint: "Keep taking screenshots, then click “Finish and ask” or press {{shortcut}}",
  autoScreenshotStarted: "Auto screenshot enabled, every {{interval}} seconds",
  autoScreenshotStopped: "Auto screenshot disabled",
  autoScreenshotMultiImageConflict: "Multi-image mode and auto screenshot cannot run together",
  autoScreenshotToggle: "Auto screenshot",
  tripleClick: {
    firstCornerSet: "First corner marked. Triple-click the opposite corner of the region.",
    capturingRegion: "Capturing the region…",
  },
};

export const imageQuestionsInterfaceText = {
  remoteScreenshotReceived: "Remote screenshot request received.",
  screenshotBusy: "A screenshot is already being processed.",
  visionUnavailable: "Couldn't analyze this screenshot. Please upload it again.",
  analysisStopped: "Screenshot analysis stopped.",
};
