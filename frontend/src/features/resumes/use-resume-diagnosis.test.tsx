// @vitest-environment jsdom
import { act, renderHook, waitFor } from "@testing-library/react";
import { afterEach, expect, it, vi } from "vitest";
import { emptyResumeDraft } from "./resume-rules";
import { buildDiagnosisBody } from "./diagnosis-stream";
import { useResumeDiagnosis } from "./use-resume-diagnosis";

afterEach(() => vi.unstubAllGlobals());

const body = buildDiagnosisBody({ ...emptyResumeDraft(), id: 3, name: "Ada" }, "");

/** A service that sends the whole review in one network read, so every piece arrives before the page renders again. */
function serveAtOnce(pieces: string[]) {
  const events = pieces.map((content, i) => `data: ${JSON.stringify({ code: 0, type: "answer", content, is_end: i === pieces.length - 1 })}\n\n`).join("");
  vi.stubGlobal(
    "fetch",
    vi.fn(async () => new Response(events, { status: 200, headers: { "Content-Type": "text/event-stream" } })),
  );
}

it("keeps every piece of a review whose pieces all arrive before the next render", async () => {
  const pieces = ["## Overall\n\n", "Fine.\n\n", "## Suggestions\n\n", "1. Quantify.\n"];
  serveAtOnce(pieces);
  const { result } = renderHook(() => useResumeDiagnosis());
  let outcome: string | undefined;
  await act(async () => {
    outcome = await result.current.diagnose(body);
  });
  expect(outcome).toBe("completed");
  expect(result.current).toMatchObject({ result: pieces.join(""), isLoading: false, error: null });
});

it("drops what a stopped run still delivers", async () => {
  serveAtOnce(["## Overall\n\n", "Fine.\n"]);
  const { result } = renderHook(() => useResumeDiagnosis());
  let outcome: Promise<string> | undefined;
  act(() => {
    outcome = result.current.diagnose(body);
    result.current.reset();
  });
  await act(async () => {
    expect(await outcome).toBe("stopped");
  });
  await waitFor(() => expect(result.current).toMatchObject({ result: "", isLoading: false, error: null }));
});
