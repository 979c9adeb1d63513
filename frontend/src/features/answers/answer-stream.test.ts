// The answer stream against the stand-in over real HTTP and server-sent events.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { startStandinProcess, type StandinProcess } from "./testing/standin-process";
import { buildAnswerRequestBody, streamAnswer } from "./answer-stream";

let standin: StandinProcess;
let token: string;

beforeAll(async () => {
  standin = await startStandinProcess();
}, 40_000);
afterAll(() => standin?.stop());
beforeEach(async () => {
  await standin.control("POST", "/reset");
  await standin.control("PUT", "/copilot/question/settings", { pieceDelayMs: 0 });
  token = await standin.signIn();
});

describe("streamAnswer", () => {
  it("probe", async () => {
    const data: string[] = [];
    const outcome = await streamAnswer(buildAnswerRequestBody({ question: "What is a hash map?", sourceMode: 1, recordId: 7 }), {
      signal: new AbortController().signal,
      baseUrl: standin.url,
      headers: () => ({ "X-Client-Region": "US", "jwt-token": token }),
      onData: (d) => void data.push(d),
    });
    expect(outcome).toEqual({ kind: "closed" });
    expect(data.length).toBeGreaterThan(10);
  });
});
