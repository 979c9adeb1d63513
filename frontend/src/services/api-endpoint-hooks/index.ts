// One module per REST endpoint of the service; later features add theirs here.
export * from "./define-endpoint";
export * from "./auth";
export * from "./copilot-capabilities";
export * from "./copilot-records";
export * from "./copilot-tool-image";
export * from "./login";
export * from "./resumes";
export * from "./resume-record";
export * from "./user-info";
export * from "./referral-code";
export * from "./knowledge";
export * from "./hotwords";
export * from "./prediction";
export * from "./mock-interview";
