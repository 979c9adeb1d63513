import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { authTokenKey, resetAuthTokenStoreForTests } from "@/services/auth-token-store";
import { renderRoutes } from "@/test/app-providers";
import { installFakeService, type FakeService } from "@/test/fake-service";

const TOKEN = `bw_${"R".repeat(43)}`;
let service: FakeService;

/** A wide window: the assistant landing shows the record list. */
function wideWindow() {
  vi.spyOn(window, "matchMedia").mockImplementation(
    (query) =>
      ({
        matches: query.includes("min-width: 768px"),
        media: query,
        addEventListener: () => {},
        removeEventListener: () => {},
        addListener: () => {},
        removeListener: () => {},
      }) as unknown as MediaQueryList,
  );
}

beforeEach(() => {
  service = installFakeService();
  service.on("GET", "/user/info", { status: 200, body: { user_id: 4, user_name: "Ann" } });
  // 25 interviews, whatever the keyword: the test reads what was asked for.
  service.on("GET", "/copilot/record", (request) => {
    const page = Number(request.query?.page);
    const records = Array.from({ length: page === 3 ? 5 : 10 }, (_, i) => ({ id: page * 100 + i, company: `Acme ${page}-${i}`, position: "后端", status: 2, start_time: 1_700_000_000 }));
    return { status: 200, body: { records, count: 25 } };
  });
  localStorage.setItem(authTokenKey, TOKEN);
  wideWindow();
});

afterEach(() => {
  service.restore();
  resetAuthTokenStoreForTests();
  vi.restoreAllMocks();
});

const listQueries = () => service.requests.filter((r) => r.path === "/copilot/record").map((r) => r.query ?? {});

describe("the record list's search", () => {
  it("typing quickly sends one request after the pause, with the trimmed keyword, on page 1", async () => {
    renderRoutes("/copilot");
    await screen.findByText("Total 25 records");
    await userEvent.click(screen.getByRole("button", { name: "3" }));
    await waitFor(() => expect(listQueries().at(-1)).toMatchObject({ page: 3 }));
    await screen.findByText("Acme 3-0");

    const field = screen.getByRole("searchbox", { name: "Search records" });
    // Keys in one burst: each change restarts the 300 ms wait.
    act(() => {
      for (const value of [" ", " a", " ac", " acm", " acme", " acme "]) fireEvent.change(field, { target: { value } });
    });
    await waitFor(() => expect(listQueries().some((q) => q.keyword !== undefined)).toBe(true));
    const searched = listQueries().filter((q) => q.keyword !== undefined);
    expect(searched).toEqual([{ page: 1, size: 10, type: 1, keyword: "acme", sort_order: "desc" }]);
  });
});

describe("deleting a record", () => {
  it("sends one deletion when Confirm Delete is clicked twice before the deletion shows as running", async () => {
    let settle: () => void = () => undefined;
    service.on("POST", "/copilot/delete", () => new Promise((resolve) => (settle = () => resolve({ status: 200, body: { code: 0 } }))));
    renderRoutes("/copilot");
    await screen.findByText("Acme 1-0");
    await userEvent.click(screen.getAllByRole("button", { name: "Delete" })[0]!);
    const confirm = await screen.findByRole("button", { name: "Confirm Delete" });
    // The second click comes after React rendered the first click's own
    // updates, before the mutation's pending state reached the dialog.
    act(() => void fireEvent.click(confirm));
    act(() => void fireEvent.click(confirm));
    await waitFor(() => expect(service.requests.filter((r) => r.path === "/copilot/delete")).toHaveLength(1));
    await act(async () => settle());
    await waitFor(() => expect(screen.queryByRole("alertdialog")).toBeNull());
    expect(service.requests.filter((r) => r.path === "/copilot/delete")).toHaveLength(1);
  });
});
