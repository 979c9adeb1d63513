// @vitest-environment jsdom
import { AxiosError, AxiosHeaders } from "axios";
import { describe, expect, it } from "vitest";
import { predictionErrorText } from "./prediction-errors";

function replied(status: number, message = "Request failed"): AxiosError {
  const config = { headers: new AxiosHeaders() };
  return new AxiosError(message, "ERR_BAD_RESPONSE", config, {}, { status, statusText: "", headers: {}, config, data: {} });
}

const t = (key: string) => key;

describe("predictionErrorText", () => {
  it.each([
    ["401", replied(401), "resume.prediction.errors.unauthorized"],
    ["403", replied(403), "resume.prediction.errors.forbidden"],
    ["404", replied(404), "resume.prediction.errors.notFound"],
    ["429", replied(429), "resume.prediction.errors.tooManyRequests"],
    ["500", replied(500), "resume.prediction.errors.server"],
    ["503 with a time-out message: the status wins", replied(503, "timeout of 1000ms exceeded"), "resume.prediction.errors.server"],
    ["a client time-out", new AxiosError("timeout of 300000ms exceeded", "ECONNABORTED"), "resume.prediction.errors.timeout"],
    ["an aborted request", new AxiosError("aborted", "ECONNABORTED"), "resume.prediction.errors.timeout"],
    ["a network failure", new AxiosError("Network Error", "ERR_NETWORK"), "resume.prediction.errors.network"],
    ["another status", replied(400, "Bad resume"), "Bad resume"],
    ["a plain error", new Error("Invalid API response format"), "Invalid API response format"],
    ["an error without a message", new Error(""), "resume.prediction.errors.default"],
    ["something that is no error", "nope", "resume.prediction.errors.default"],
  ])("%s", (_case, error, text) => {
    expect(predictionErrorText(error, t)).toBe(text);
  });
});
