import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { authTokenKey, resetAuthTokenStoreForTests } from "@/services/auth-token-store";
import { writeActiveMockSession } from "@/services/mock-interview/active-session";
import { renderRoutes } from "@/test/app-providers";
import { installFakeService, type FakeService } from "@/test/fake-service";

const TOKEN = `bw_${"M".repeat(43)}`;
let service: FakeService;

beforeEach(() => {
  service = installFakeService();
  service.on("GET", "/auth/methods", { status: 200, body: { turnstile: false } });
  service.on("GET", "/user/info", { status: 200, body: { user_id: 3, user_name: "Ann" } });
  localStorage.setItem(authTokenKey, TOKEN);
});

afterEach(() => {
  service.restore();
  resetAuthTokenStoreForTests();
  localStorage.clear();
});

const cardNames = () => screen.getAllByRole("button").filter((b) => b.dataset.slot === "position-card").map((b) => within(b).getAllByText(/./)[1]!.textContent);

describe("the mock interview's position chooser", () => {
  it("a search that leaves fewer matches than the current page shows page 1 of the matches", async () => {
    renderRoutes("/mock-interview-start");
    await userEvent.click(await screen.findByRole("button", { name: "3" }));
    expect(screen.getByRole("button", { name: "3" })).toHaveAttribute("aria-current", "page");
    await userEvent.type(screen.getByLabelText("Search position name or category..."), "backend engineer");
    expect(cardNames()[0]).toBe("Backend Engineer");
    expect(document.querySelector("[data-slot=position-pages]")).toBeNull();
    await userEvent.clear(screen.getByLabelText("Search position name or category..."));
    await userEvent.type(screen.getByLabelText("Search position name or category..."), "zzzz");
    expect(screen.getByText("No relevant positions found")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Reset Filters" }));
    expect(cardNames()).toHaveLength(8);
  });

  it.each([
    { name: "resumes the stored interview while it runs, whatever position was chosen", stored: 6, target: "/mock-interview/Product%20Designer?resume=1&sessionId=6" },
    { name: "resumes another running interview when the stored one is not running", stored: 9, target: "/mock-interview/QA%20Engineer?resume=1&sessionId=5" },
  ])("$name", async ({ stored, target }) => {
    writeActiveMockSession(3, "X", { sessionId: stored, position: "X", welcomeMessage: "", createdAt: new Date() }, []);
    service.on("GET", "/realtime_mock/record", {
      status: 200,
      body: {
        records: [
          { id: 9, position: "Old", status: 3, start_time: 1, end_time: 2 },
          { id: 5, position: "QA Engineer", status: 1, start_time: 1, end_time: 0 },
          { id: 6, position: "Product Designer", status: 0, start_time: 1, end_time: 0 },
        ],
        count: 3,
      },
    });
    const { router } = renderRoutes("/mock-interview-start?from=me");
    await userEvent.click((await screen.findAllByText("Backend Engineer"))[0]!);
    await userEvent.click(screen.getByRole("button", { name: "Start Mock Interview" }));
    await waitFor(() => expect(router.state.location.pathname + router.state.location.search).toBe(`${target}&from=me`));
    expect(service.requests.find((r) => r.path === "/realtime_mock/record")?.query).toEqual({ page: 1, size: 100 });
  });

  it("starts the chosen position when no interview runs", async () => {
    service.on("GET", "/realtime_mock/record", { status: 200, body: { records: [{ id: 9, position: "Old", status: 3, start_time: 1, end_time: 2 }], count: 1 } });
    const { router } = renderRoutes("/mock-interview-start");
    const start = await screen.findByRole("button", { name: "Start Mock Interview" });
    expect(start).toBeDisabled();
    await userEvent.click(screen.getAllByText("API Engineer")[0]!);
    expect(screen.getByText("API Engineer", { selector: "[data-slot=selected-position] span" })).toBeInTheDocument();
    await userEvent.click(start);
    await waitFor(() => expect(router.state.location.pathname).toBe("/mock-interview/API%20Engineer"));
  });

  it("a failed look-up of running interviews stays on the chooser with the button usable again", async () => {
    service.on("GET", "/realtime_mock/record", { status: 500, body: { code: 1005, message: "System error" } });
    const { router } = renderRoutes("/mock-interview-start");
    await userEvent.click((await screen.findAllByText("API Engineer"))[0]!);
    await userEvent.click(screen.getByRole("button", { name: "Start Mock Interview" }));
    await waitFor(() => expect(service.requests.some((r) => r.path === "/realtime_mock/record")).toBe(true));
    await waitFor(() => expect(screen.getByRole("button", { name: "Start Mock Interview" })).toBeEnabled());
    expect(router.state.location.pathname).toBe("/mock-interview-start");
  });
});
