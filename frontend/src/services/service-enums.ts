/**
 * The service's numeric codes, under the service's own names. Values travel
 * in request and reply fields (`mode`, `source`, `status`).
 */

/** How answers are written. */
export const CopilotMode = {
  /** Full answers. */
  CopilotModeVerbose: 1,
  /** Outline answers. */
  CopilotModeOutline: 2,
} as const;
export type CopilotMode = (typeof CopilotMode)[keyof typeof CopilotMode];

/** Where a question came from. */
export const QuestionSource = {
  /** The interviewer, heard through the system audio. */
  QuestionSourceSystemVolume: 1,
  QuestionSourceMicrophone: 2,
  /** Typed by the user. */
  QuestionSourceUserInput: 3,
  /** A written test. */
  QuestionSourceWritten: 4,
} as const;
export type QuestionSource = (typeof QuestionSource)[keyof typeof QuestionSource];

/** The status of a session record; the same object carries the status of a resume. */
export const RecordStatus = {
  RecordStatusInProgress: 1,
  RecordStatusFinish: 2,
  /** Created, not started. */
  RecordStatusReady: 3,
  RecordStatusPause: 4,
  RecordStatusDeleted: 9,
  ResumeStatusValid: 1,
  ResumeStatusDeleted: 9,
} as const;
export type RecordStatus = (typeof RecordStatus)[keyof typeof RecordStatus];

/** The kind of a session record: `type` of a record, `interview_type` of a new one. */
export const InterviewType = {
  InterviewTypeInterview: 1,
  InterviewTypeWrittenTest: 2,
} as const;
export type InterviewType = (typeof InterviewType)[keyof typeof InterviewType];

/** The kind of a resume (`resume_type`); any value but the example's reads as the user's own. */
export const ResumeType = {
  /** A resume of the user's own. */
  ResumeTypeOwn: 1,
  /** An example resume the service provides: it cannot be deleted. */
  ResumeTypeExample: 2,
} as const;
export type ResumeType = (typeof ResumeType)[keyof typeof ResumeType];

/** Who a question card or stored detail belongs to (`role`); a card without one is still undecided. */
export const MessageRole = {
  /** A question of the interviewer: it gets an answer. */
  MessageRoleInterviewer: 1,
  /** A line of the candidate: it gets none. */
  MessageRoleCandidate: 2,
} as const;
export type MessageRole = (typeof MessageRole)[keyof typeof MessageRole];
