import { fireEvent, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installFakeService, type FakeService } from "@/test/fake-service";
import { renderRoutes } from "@/test/app-providers";

let service: FakeService;
beforeEach(() => {
  service = installFakeService();
  service.on("GET", "/knowledge/group/list", { status: 200, body: { list: [{ id: 3, group_name: "Backend", knowledge_type: "qa", qa_count: 31 }], total: 1 } });
  service.on("GET", "/knowledge/qa/list", (request) => ({
    status: 200,
    body: { list: [{ id: 1, question: `Page ${String(request.query?.page)}`, answer: "A", updated_at: 1 }], total: 31 },
  }));
});
afterEach(() => service.restore());

const keywords = () => service.requests.filter((r) => r.path === "/knowledge/qa/list").map((r) => r.query?.keyword);

describe("knowledge group page", () => {
  it("takes the search text as the keyword after the typing pause, and only once a composition has ended", async () => {
    renderRoutes("/knowledge/3");
    const field = await screen.findByRole("searchbox", { name: "Search this group" });
    await screen.findByText("Page 1 of 4 · 31 items");
    expect(keywords()).toEqual([undefined]);

    fireEvent.compositionStart(field);
    fireEvent.change(field, { target: { value: "ka" } });
    fireEvent.change(field, { target: { value: "kafka" } });
    fireEvent.compositionEnd(field, { target: { value: "kafka" } });
    await waitFor(() => expect(keywords()).toContain("kafka"));
    expect(keywords()).not.toContain("ka");

    await userEvent.clear(field);
    await userEvent.type(field, "  redis ");
    // The keyword is trimmed.
    await waitFor(() => expect(keywords()).toContain("redis"));
  });

  it("a new search starts at page 1 and the page window follows the current page", async () => {
    renderRoutes("/knowledge/3");
    await screen.findByText("Page 1 of 4 · 31 items");
    expect(screen.getAllByRole("button", { name: /^\d$/ }).map((b) => b.textContent)).toEqual(["1", "2", "3", "4"]);
    await userEvent.click(screen.getByRole("button", { name: "4" }));
    await screen.findByText("Page 4 of 4 · 31 items");
    expect(screen.getByRole("button", { name: "Next" })).toBeDisabled();
    await userEvent.type(screen.getByRole("searchbox", { name: "Search this group" }), "x");
    // The search is asked for after its debounce; until then page 1 may show from the cache.
    await waitFor(() => expect(service.requests.filter((r) => r.path === "/knowledge/qa/list").at(-1)!.query).toEqual({ page: 1, size: 10, group_id: 3, keyword: "x" }));
    await screen.findByText("Page 1 of 4 · 31 items");
  });
});
