// Scripted outcomes of the bot check. The verification frame (desktop) and the
// fake challenge widget (browser) each take the next outcome queued for them
// on the reply queue when they load ({path: "/auth/turnstile/frame" or
// "/turnstile/v0/widget", outcome}), or their default outcome when none is
// queued. An outcome is a preset name or an explicit list of steps.
import { HttpError, ErrorCode, isPlainObject } from "../http.js";

export type StepStatus = "waiting" | "ready" | "error" | "expired" | "interactive" | "timeout";

export interface TurnstileStep {
  status: StepStatus;
  /** Wait this long after the previous step. */
  afterMs?: number;
  /** Frame only: post this text as the transaction instead of a minted one. */
  transaction?: string;
}

export type OutcomeName = "ready" | "error" | "expired" | "silent" | "interactive" | "timeout";
export type Outcome = OutcomeName | { steps: TurnstileStep[] };

export const outcomeNames: readonly OutcomeName[] = ["ready", "error", "expired", "silent", "interactive", "timeout"];
const stepStatuses: readonly StepStatus[] = ["waiting", "ready", "error", "expired", "interactive", "timeout"];

/**
 * The steps of a preset. "interactive" shows a confirm button and waits for a
 * click before the steps after it run.
 */
export function stepsOf(outcome: Outcome): TurnstileStep[] {
  if (typeof outcome !== "string") return outcome.steps.map((step) => ({ ...step }));
  switch (outcome) {
    case "ready":
      return [{ status: "waiting" }, { status: "ready" }];
    case "error":
      return [{ status: "error" }];
    case "expired":
      return [{ status: "ready" }, { status: "expired" }];
    case "silent":
      return [];
    case "interactive":
      return [{ status: "interactive" }, { status: "ready" }];
    case "timeout":
      return [{ status: "timeout" }];
  }
}

export function parseOutcome(value: unknown): Outcome {
  if (typeof value === "string") {
    if ((outcomeNames as readonly string[]).includes(value)) return value as OutcomeName;
    throw bad(`unknown outcome ${JSON.stringify(value)}; use one of ${outcomeNames.join(", ")} or {steps}`);
  }
  if (isPlainObject(value) && Array.isArray(value.steps)) {
    return {
      steps: value.steps.map((step: unknown) => {
        if (!isPlainObject(step) || !(stepStatuses as readonly unknown[]).includes(step.status)) {
          throw bad(`a step needs a status of ${stepStatuses.join(", ")}`);
        }
        const out: TurnstileStep = { status: step.status as StepStatus };
        if (step.afterMs !== undefined) {
          if (!Number.isInteger(step.afterMs) || (step.afterMs as number) < 0) throw bad("afterMs must be a whole number");
          out.afterMs = step.afterMs as number;
        }
        if (step.transaction !== undefined) {
          if (typeof step.transaction !== "string") throw bad("transaction must be a string");
          out.transaction = step.transaction;
        }
        return out;
      }),
    };
  }
  throw bad("an outcome is a preset name or {steps: [...]}");
}

/** The outcomes the frame and the widget play when none is queued. */
export interface OutcomeDefaults {
  frame: Outcome;
  widget: Outcome;
}

export const startOutcomes: Readonly<OutcomeDefaults> = { frame: "ready", widget: "ready" };

function bad(message: string): HttpError {
  return new HttpError(400, ErrorCode.invalidParameter, message);
}
