import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { authTokenKey, resetAuthTokenStoreForTests } from "@/services/auth-token-store";
import { activeMockSessionKey, writeActiveMockSession } from "@/services/mock-interview/active-session";
import { renderRoutes } from "@/test/app-providers";
import { installFakeService, type FakeService } from "@/test/fake-service";

const TOKEN = `bw_${"R".repeat(43)}`;
const USER = 3;
let service: FakeService;

beforeEach(() => {
  service = installFakeService();
  service.on("GET", "/auth/methods", { status: 200, body: { turnstile: false } });
  service.on("GET", "/user/info", { status: 200, body: { user_id: USER, user_name: "Ann" } });
  localStorage.setItem(authTokenKey, TOKEN);
});

afterEach(() => {
  service.restore();
  resetAuthTokenStoreForTests();
  localStorage.clear();
});

const storedSession = (sessionId: number) =>
  writeActiveMockSession(USER, "QA Engineer", { sessionId, position: "QA Engineer", welcomeMessage: "", createdAt: new Date() }, []);

const records = [
  { id: 5, position: "QA Engineer", status: 1, start_time: 1_700_000_000, end_time: 0 },
  { id: 4, position: "Data Engineer", status: 2, start_time: 1_690_000_000, end_time: 1_690_000_600 },
];

/** The element `selector` names, once the page shows it. */
const shown = (selector: string) =>
  waitFor(() => {
    const element = document.querySelector<HTMLElement>(selector);
    if (!element) throw new Error(`${selector} is not shown`);
    return element;
  });
const row = (id: number) => document.querySelector<HTMLElement>(`[data-slot=mock-record-row][data-record="${id}"]`)!;

describe("the mock interview records", () => {
  it("asks for ten records a page and shows their status; only a running one can be finished", async () => {
    service.on("GET", "/realtime_mock/record", { status: 200, body: { records, count: 2 } });
    renderRoutes("/mock-interview");
    await screen.findByText("Total 2 records");
    expect(service.requests.find((r) => r.path === "/realtime_mock/record")?.query).toEqual({ page: 1, size: 10 });
    expect(within(row(5)).getByText("In Progress")).toBeInTheDocument();
    expect(within(row(4)).getByText("Generating Report")).toBeInTheDocument();
    expect(within(row(5)).getByRole("button", { name: "Finish interview" })).toBeInTheDocument();
    expect(within(row(4)).queryByRole("button", { name: "Finish interview" })).toBeNull();
  });

  it.each([
    { name: "a record whose report is being made opens its report", id: 4, target: "/mock-interview-record/4" },
    { name: "a running record opens its live page to resume it", id: 5, target: "/mock-interview/QA%20Engineer?resume=1&sessionId=5" },
  ])("$name", async ({ id, target }) => {
    service.on("GET", "/realtime_mock/record", { status: 200, body: { records, count: 2 } });
    const { router } = renderRoutes("/mock-interview");
    await userEvent.click(await shown(`[data-slot=mock-record-row][data-record="${id}"]`));
    await waitFor(() => expect(router.state.location.pathname + router.state.location.search).toBe(target));
  });

  it.each([
    { name: "removes the stored session when it is that record", stored: 5, kept: false },
    { name: "keeps the stored session of another record", stored: 6, kept: true },
  ])("finishing a running record $name, and reads the list again", async ({ stored, kept }) => {
    storedSession(stored);
    let finished = false;
    service.on("GET", "/realtime_mock/record", () => ({ status: 200, body: { records: [{ ...records[0]!, status: finished ? 2 : 1 }], count: 1 } }));
    service.on("POST", "/realtime_mock/finish", () => {
      finished = true;
      return { status: 200, body: { code: 0 } };
    });
    const { router } = renderRoutes("/mock-interview");
    await userEvent.click(await screen.findByRole("button", { name: "Finish interview" }));
    await waitFor(() => expect(within(row(5)).getByText("Generating Report")).toBeInTheDocument());
    expect(service.requests.filter((r) => r.path === "/realtime_mock/finish").map((r) => r.body)).toEqual([{ record_id: 5 }]);
    expect(localStorage.getItem(activeMockSessionKey) !== null).toBe(kept);
    // The click finished the record without opening it.
    expect(router.state.location.pathname).toBe("/mock-interview");
  });

  it("a refused finish shows its toast and keeps everything", async () => {
    storedSession(5);
    service.on("GET", "/realtime_mock/record", { status: 200, body: { records: [records[0]], count: 1 } });
    service.on("POST", "/realtime_mock/finish", { status: 500, body: { code: 1005, message: "System error" } });
    renderRoutes("/mock-interview");
    await userEvent.click(await screen.findByRole("button", { name: "Finish interview" }));
    expect(await screen.findByText("Unable to finish the interview. Please try again.")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Finish interview" })).toBeEnabled();
    expect(localStorage.getItem(activeMockSessionKey)).not.toBeNull();
  });
});

describe("the mock interview report", () => {
  const detail = (details: { id: number; type: number; content: string; create_time: number }[], info = { position: "Data Engineer", start_time: 1_690_000_000, end_time: 1_690_000_125 }) => ({
    status: 200,
    body: { info, details },
  });

  it.each([
    {
      name: "counts the questions and answers and marks the report it has",
      details: [
        { id: 1, type: 1, content: "Welcome", create_time: 1_690_000_001 },
        { id: 2, type: 2, content: "My answer", create_time: 1_690_000_050 },
        { id: 3, type: 1, content: "Next question", create_time: 1_690_000_060 },
        { id: 4, type: 3, content: "## Report body", create_time: 1_690_000_130 },
      ],
      questions: "2",
      answers: "1",
      report: "✓",
    },
    { name: "shows '-' without a report entry", details: [{ id: 1, type: 1, content: "Welcome", create_time: 1_690_000_001 }], questions: "1", answers: "0", report: "-" },
  ])("$name", async ({ details, questions, answers, report }) => {
    service.on("GET", "/realtime_mock/detail", detail(details));
    renderRoutes("/mock-interview-record/4");
    const page = await shown("[data-slot=mock-report]");
    expect(service.requests.find((r) => r.path === "/realtime_mock/detail")?.query).toEqual({ record_id: 4 });
    expect(within(page).getByRole("heading", { level: 1 })).toHaveTextContent("Data Engineer");
    expect(page.querySelector("[data-slot=mock-report-questions]")).toHaveTextContent(questions);
    expect(page.querySelector("[data-slot=mock-report-answers]")).toHaveTextContent(answers);
    expect(page.querySelector("[data-slot=mock-report-has-report]")).toHaveTextContent(report);
    expect(page.querySelector("[data-slot=mock-report-duration]")).toHaveTextContent("2 Minute 5 Second");
    expect(page.querySelectorAll("[data-slot=mock-report-block]")).toHaveLength(report === "✓" ? 1 : 0);
  });

  it("a running record whose start lies ahead of the clock shows no negative duration", async () => {
    const ahead = Math.floor(Date.now() / 1000) + 3600;
    service.on("GET", "/realtime_mock/detail", detail([], { position: "Data Engineer", start_time: ahead, end_time: 0 }));
    renderRoutes("/mock-interview-record/4");
    const duration = await shown("[data-slot=mock-report-duration]");
    expect(duration).toHaveTextContent("0 Second");
    expect(duration.textContent).not.toContain("-");
    expect(screen.getByText("No conversation records")).toBeInTheDocument();
  });

  it.each(["abc", "0", "-4", "4.5"])("the record id %s asks for nothing and shows the record as not found", async (slug) => {
    renderRoutes(`/mock-interview-record/${slug}`);
    expect(await screen.findByText("Mock interview record not found")).toBeInTheDocument();
    expect(service.requests.some((r) => r.path === "/realtime_mock/detail")).toBe(false);
  });
});
