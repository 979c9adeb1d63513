/**
 * The error namespace: the error page's texts, the generic texts of unknown
 * failures, network failures and time-outs, and the catalogue of the
 * service's numeric error codes (`ApiErrorBody.code`), each with a title, a
 * reason and a suggestion. The client errors are merged in as `error.client`.
 */
export const error = {
  title: "Error",
  unknown: {
    title: "Unknown Error",
    reason: "An unknown error occurred",
    suggestion: "Please try again later. If the problem persists, contact support.",
  },
  network: {
    title: "Network Error",
    reason: "Unable to connect to the server",
    suggestion: "Please check your network connection and try again",
  },
  timeout: {
    title: "Request Timeout",
    reason: "The server took too long to respond",
    suggestion: "Please try again later or check your network connection",
  },
  boundary: {
    title: "Something went wrong",
    description: "This page ran into a problem. If it keeps happening, please contact support.",
    reasonLabel: "Reason:",
    suggestionLabel: "Suggestion:",
    retry: "Retry",
    goHome: "Back to Home",
    qrCodeAlt: "Support QR code",
    qrCodeHint: "Scan the QR code to contact support",
  },
  codes: {
    "1001": {
      title: "Invalid Parameter",
      reason: "The submitted data format is incorrect or missing required information",
      suggestion: "Please check your input and ensure all required fields are filled",
    },
    "1002": {
      title: "Database Error",
      reason: "Server database issue",
      suggestion: "Please try again later. If the problem persists, contact support.",
    },
    "1003": {
      title: "Record Not Found",
      reason: "The content you are looking for does not exist or has been deleted",
      suggestion: "Please go back or refresh the page",
    },
    "1004": {
      title: "Parse Error",
      reason: "The server cannot process the submitted data",
      suggestion: "Please check your input format and try again",
    },
    "1005": {
      title: "System Error",
      reason: "Internal server error",
      suggestion: "Please try again later. If the problem persists, contact support.",
    },
    "1006": {
      title: "Conversion Error",
      reason: "The server cannot process your request",
      suggestion: "Please try again later",
    },
    "1007": {
      title: "AI Model Error",
      reason: "AI service is temporarily unavailable",
      suggestion: "Please try again later. If the problem persists, contact support.",
    },
    "1008": {
      title: "No answer generated for this question",
      reason: "The reasoning limit was reached for this attempt.",
      suggestion: "Please capture this question again and retry.",
    },
    "1101": {
      title: "Empty Scene ID",
      reason: "Login scene information is missing",
      suggestion: "Please log in again",
    },
    "1102": {
      title: "Invalid Scene",
      reason: "Login scene is invalid",
      suggestion: "Please log in again",
    },
    "1103": {
      title: "Failed to Save QR Code",
      reason: "Unable to save login QR code",
      suggestion: "Please refresh the page and try again",
    },
    "1104": {
      title: "Failed to Create Ticket",
      reason: "Unable to create login ticket",
      suggestion: "Please refresh the page and try again",
    },
    "1105": {
      title: "Empty Verification Code",
      reason: "Verification code not entered",
      suggestion: "Please enter the verification code and try again",
    },
    "1106": {
      title: "Invalid Verification Code",
      reason: "The verification code entered is incorrect",
      suggestion: "Please check the verification code and try again",
    },
    "1107": {
      title: "Not Logged In",
      reason: "Your login has expired or you are not logged in",
      suggestion: "Please log in again",
    },
    "1108": {
      title: "Password Too Short",
      reason: "New password does not meet length requirements",
      suggestion: "Please set a password with at least 6 characters",
    },
    "1109": {
      title: "User Not Found",
      reason: "User account does not exist",
      suggestion: "Please check your account information or contact support",
    },
    "1110": {
      title: "Wrong Password",
      reason: "The password entered is incorrect",
      suggestion: "Please check the password and try again",
    },
    "1111": {
      title: "Phone Authorization Failed",
      reason: "Unable to verify your phone number",
      suggestion: "Please try again or use another sign-in method",
    },
    "1201": {
      title: "Failed to Create User",
      reason: "Unable to create new user account",
      suggestion: "Please try again later or contact support",
    },
    "1202": {
      title: "Failed to Generate Token",
      reason: "Unable to generate login token",
      suggestion: "Please log in again",
    },
    "1204": {
      title: "Failed to Get Avatar",
      reason: "Unable to load avatar image",
      suggestion: "Please try again later",
    },
    "1205": {
      title: "Invalid Avatar Format",
      reason: "The uploaded avatar format is not supported",
      suggestion: "Please upload an image in JPG, PNG, or GIF format",
    },
    "1206": {
      title: "File Too Large",
      reason: "The uploaded file exceeds the size limit",
      suggestion: "Please upload a file smaller than 5MB",
    },
    "1207": {
      title: "Failed to Save Avatar",
      reason: "Unable to save the uploaded avatar",
      suggestion: "Please try again later",
    },
    "1208": {
      title: "Login Failed",
      reason: "An error occurred during login",
      suggestion: "Please check your account information and try again",
    },
    "1210": {
      title: "Unauthorized",
      reason: "You do not have permission to perform this operation",
      suggestion: "Please check your account permissions or contact support",
    },
    "1211": {
      title: "Forbidden",
      reason: "You do not have permission to access this resource",
      suggestion: "Please check your account permissions",
    },
    "1212": {
      title: "Internal Error",
      reason: "Internal server error",
      suggestion: "Please try again later. If the problem persists, contact support.",
    },
    "1213": {
      title: "Session In Progress",
      reason: "You already have a session in progress",
      suggestion: "Please complete or end the current session first",
    },
    "1214": {
      title: "Rate Limit Exceeded",
      reason: "You are operating too frequently. Please try again later",
      suggestion: "Please wait a few seconds and try again",
    },
    "1215": {
      title: "Daily Limit Exceeded",
      reason: "You have reached your daily usage limit",
      suggestion: "Your usage starts again tomorrow. Please continue then.",
    },
    "1301": {
      title: "Record Expired",
      reason: "This record has expired or timed out",
      suggestion: "Please create a new record",
    },
    "1302": {
      title: "Record Not In Progress",
      reason: "This record has ended or not started",
      suggestion: "Please check the record status",
    },
  },
};
