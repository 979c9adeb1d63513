/**
 * The resume diagnosis: POST /resume/diagnose read as server-sent events
 * through the answer stream's reader. Every event carries a JSON message
 * whose `content` is the next piece of the Markdown review; `is_end` marks
 * the message that completes it. A stream that closes before that message
 * is a failure, so a cut review is never shown as finished.
 */
import { streamAnswer, type AnswerStreamTransport } from "@/features/answers/answer-stream";
import { z } from "@/lib/schema";
import { StreamStalledError } from "@/services/event-stream";
import { cleanStringList, combineExperience, type Resume, type ResumeEducation } from "@/services/api-endpoint-hooks/resume-record";

export const diagnosisStreamPath = "/resume/diagnose";

export const diagnosisFailedText = "Diagnosis failed. Please try again.";
export const diagnosisInvalidResponseText = "The diagnosis service returned an invalid response.";
export const diagnosisInterruptedText = "The diagnosis was interrupted. Please try again.";

export interface DiagnosisRequestBody {
  resume_info: {
    name: string;
    work_experience: string[];
    project_experience: string[];
    project: string[];
    education: ResumeEducation[];
    resume_id: number;
  };
  job_desc?: string;
}

export function buildDiagnosisBody(resume: Resume, jobDescription: string): DiagnosisRequestBody {
  const work = cleanStringList(resume.work_experience);
  const project = cleanStringList(resume.project_experience);
  const body: DiagnosisRequestBody = {
    resume_info: {
      name: resume.name,
      work_experience: work,
      project_experience: project,
      project: combineExperience(work, project),
      education: resume.education ?? [],
      resume_id: resume.id || 0,
    },
  };
  const job = jobDescription.trim();
  if (job) body.job_desc = job;
  return body;
}

/** A failed diagnosis run, with the text the output shows after "Diagnosis failed: ". */
export class DiagnosisError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "DiagnosisError";
  }
}

/** What one event's data means: a piece of text, the completing piece, or a failure. */
export type DiagnosisEvent = { kind: "chunk"; content: string; end: boolean } | { kind: "failure"; message: string } | { kind: "skip" };

const nonEmptyText = z.string().min(1).optional().catch(undefined);
/** A message that fails the run: type "error", or a numeric code other than 0. */
const failureMessage = z.union([z.looseObject({ type: z.literal("error") }), z.looseObject({ code: z.number().refine((code) => code !== 0) })]);
/** A failure's text: its `message`, else its `content`. */
const failureText = z.looseObject({ message: nonEmptyText, content: nonEmptyText });
const diagnosisMessage = z.looseObject({ content: z.string().catch(""), is_end: z.boolean().catch(false) });
const jsonObject = z.record(z.string(), z.unknown());

/** Reads one event's data. */
export function readDiagnosisEvent(data: string): DiagnosisEvent {
  if (data === "") return { kind: "skip" };
  let value: unknown;
  try {
    value = JSON.parse(data);
  } catch {
    return { kind: "failure", message: diagnosisInvalidResponseText };
  }
  if (!jsonObject.safeParse(value).success) return { kind: "failure", message: diagnosisInvalidResponseText };
  if (failureMessage.safeParse(value).success) {
    const text = failureText.parse(value);
    return { kind: "failure", message: text.message ?? text.content ?? diagnosisFailedText };
  }
  const message = diagnosisMessage.parse(value);
  return { kind: "chunk", content: message.content, end: message.is_end };
}

/**
 * Sends the diagnosis request and passes every piece of text to `onChunk`.
 * Resolves when the review completed; rejects with a `DiagnosisError` (or the
 * network's own error), and with an "AbortError" when the signal aborts.
 */
export async function streamResumeDiagnosis(
  body: DiagnosisRequestBody,
  onChunk: (text: string) => void,
  options: { signal: AbortSignal } & AnswerStreamTransport,
): Promise<void> {
  let completed = false;
  let failure: string | null = null;
  const outcome = await streamAnswer({ ...body }, {
    ...options,
    path: diagnosisStreamPath,
    requireOk: true,
    onData(data) {
      const event = readDiagnosisEvent(data);
      if (event.kind === "failure") {
        failure = event.message;
        return "stop";
      }
      if (event.kind === "chunk") {
        if (event.content) onChunk(event.content);
        if (event.end) completed = true;
      }
    },
  });
  if (failure !== null) throw new DiagnosisError(failure);
  switch (outcome.kind) {
    case "aborted":
      throw new DOMException("The diagnosis was stopped.", "AbortError");
    case "failed":
      // A connection lost after the stream opened, or a stream that fell silent, cut the review short.
      if ((outcome.opened || outcome.error instanceof StreamStalledError) && !completed) throw new DiagnosisError(diagnosisInterruptedText);
      throw outcome.error instanceof Error ? outcome.error : new DiagnosisError(diagnosisFailedText);
    case "reply": {
      if (!outcome.ok) {
        const refusal = failureText.safeParse(outcome.body);
        throw new DiagnosisError((refusal.success ? refusal.data.message : undefined) ?? diagnosisFailedText);
      }
      throw new DiagnosisError(diagnosisInvalidResponseText);
    }
    case "closed":
      if (!completed) throw new DiagnosisError(diagnosisInterruptedText);
  }
}
