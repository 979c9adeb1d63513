export const error = {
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
    "1109": {
      title: "User Not Found",
      reason: "User account does not exist",
      suggestion: "Please check your account information or contact support",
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
    "1214": {
      title: "Rate Limit Exceeded",
      reason: "You are operating too frequently. Please try again later",
      suggestion: "Please wait a few seconds and try again",
    },
  },
};
