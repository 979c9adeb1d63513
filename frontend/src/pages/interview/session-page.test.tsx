import { screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installFakeService, type FakeService } from "@/test/fake-service";
import { renderRoutes } from "@/test/app-providers";
import InterviewSessionPage from "./[slug]";

let service: FakeService;
beforeEach(() => {
  service = installFakeService();
});
afterEach(() => service.restore());

const routes = [{ path: "/interview/:slug", element: <InterviewSessionPage /> }];

describe("the session page's slug", () => {
  it.each(["0", "-1", "abc", "1.5", "012", "99999999999999999999"])("%j makes no request and shows the missing record", async (slug) => {
    renderRoutes(`/interview/${slug}`, { routes });
    expect(await screen.findByText("This session record could not be found.")).toBeInTheDocument();
    expect(service.requests).toEqual([]);
  });

  it("a positive id loads the record and shows its ready screen", async () => {
    service.on("GET", "/copilot/detail", {
      status: 200,
      body: { info: { status: 3, type: 1, company: "Acme", position: "Dev", language_name: "英文", start_time: 0, end_time: 0, duration: 0 }, language_code: "en-US", details: [] },
    });
    renderRoutes("/interview/12", { routes });
    expect(await screen.findByText("Acme · Dev")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Start" })).toBeEnabled();
    await waitFor(() => expect(service.requests.map((r) => r.path)).toEqual(["/copilot/detail"]));
  });
});
