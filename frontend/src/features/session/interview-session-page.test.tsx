import { act, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useLocation } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { pageNavigation } from "@/lib/page-navigation";
import { installFakeService, type FakeService } from "@/test/fake-service";
import { renderRoutes } from "@/test/app-providers";
import { InterviewSessionPage } from "./interview-session-page";
import { SessionPageBoundary } from "./session-page-boundary";

let service: FakeService;
beforeEach(() => {
  service = installFakeService();
});
afterEach(() => {
  service.restore();
  vi.restoreAllMocks();
});

const routes = [{ path: "/interview/:slug", element: <InterviewSessionPage /> }];

/** The header names the record: its company and position (with the position's icon). */
const shownRecord = () => waitFor(() => expect(document.querySelector("[data-slot=session-record]")?.textContent).toBe("Acme·Dev"));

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
    await shownRecord();
    expect(screen.getByRole("button", { name: "Start" })).toBeEnabled();
    await waitFor(() => expect(service.requests.map((r) => r.path)).toEqual(["/copilot/detail"]));
  });
});

describe("the session page's cards, dialogs and failure screen", () => {
  const info = (status: number, type = 1) => ({ status, type, company: "Acme", position: "Dev", language_name: "英文", start_time: 0, end_time: 0, duration: 0 });
  const details = [
    { question: "Second question", answer: "Second answer", create_time: 20, role: 1, images: [], type: 2, think: "", tool_trace: null },
    { question: "<p>Shot</p>", answer: "Image answer", create_time: 10, role: 1, images: ["https://img.example/shot.png"], type: 4, think: "", tool_trace: null },
    { question: "Third question", answer: "Third answer", create_time: 30, role: 1, images: [], type: 2, think: "why", tool_trace: { version: 1, tools: [], fast_response: true } },
  ];
  const cardIds = () => Array.from(document.querySelectorAll("[data-slot=answer-card]")).map((e) => e.getAttribute("data-message-id"));
  const withRoutes = [...routes, { path: "/interview", element: <p>session list</p> }, { path: "/client-download", element: <p>download page</p> }];

  it.each([
    ["a finished record lists its stored cards oldest first", 2, ["detail-10-0", "detail-20-0", "detail-30-0"]],
    ["a running record lists them newest first", 1, ["detail-30-0", "detail-20-0", "detail-10-0"]],
    ["a Ready record shows none", 3, []],
  ])("%s", async (_name, status, expected) => {
    service.on("GET", "/copilot/detail", { status: 200, body: { info: info(status), language_code: "en-US", details } });
    service.on("GET", "/copilot/update_time", { status: 200, body: {} });
    renderRoutes("/interview/12", { routes: withRoutes });
    await shownRecord();
    await waitFor(() => expect(cardIds()).toEqual(expected));
    if (expected.length) {
      // The screenshot detail shows its image, not its HTML as text; no card asks for an answer.
      const image = document.querySelector("[data-message-id=detail-10-0]")!;
      expect(image.querySelector("img")).not.toBeNull();
      expect(image.textContent).not.toContain("<p>");
      expect(service.requests.filter((r) => r.path === "/copilot/question")).toEqual([]);
    }
  });

  it("the ready screen's user guide lists the steps of the record's kind; a narrow written test offers the client's link", async () => {
    service.on("GET", "/copilot/detail", { status: 200, body: { info: info(3), language_code: "en-US", details: [] } });
    const user = userEvent.setup();
    const view = renderRoutes("/interview/12", { routes: withRoutes });
    await user.click(await screen.findByRole("button", { name: "User guide" }));
    expect(within(await screen.findByRole("dialog")).getAllByRole("listitem")).toHaveLength(7);
    expect(screen.queryByRole("button", { name: "Copy desktop client link" })).toBeNull();
    view.unmount();

    vi.spyOn(window, "matchMedia").mockImplementation(
      (query) => ({ matches: true, media: query, addEventListener: () => {}, removeEventListener: () => {}, addListener: () => {}, removeListener: () => {} }) as unknown as MediaQueryList,
    );
    service.on("GET", "/copilot/detail", { status: 200, body: { info: info(3, 2), language_code: "en-US", details: [] } });
    renderRoutes("/interview/12", { routes: withRoutes });
    expect(await screen.findByRole("button", { name: "Copy desktop client link" })).toBeEnabled();
    await user.click(screen.getByRole("button", { name: "User guide" }));
    expect(within(await screen.findByRole("dialog")).getAllByRole("listitem")).toHaveLength(3);
  });

  it("on the narrow layout the end button asks first; a failure stays in the dialog, success finishes", async () => {
    vi.spyOn(window, "matchMedia").mockImplementation(
      (query) => ({ matches: true, media: query, addEventListener: () => {}, removeEventListener: () => {}, addListener: () => {}, removeListener: () => {} }) as unknown as MediaQueryList,
    );
    service.on("GET", "/copilot/detail", { status: 200, body: { info: info(3), language_code: "en-US", details: [] } });
    let release: (() => void) | null = null;
    let calls = 0;
    service.on("POST", "/copilot/finish", async () => {
      calls += 1;
      if (calls === 1) return { status: 500, body: { code: 1, message: "The service is down" } };
      await new Promise<void>((resolve) => (release = resolve));
      return { status: 200, body: {} };
    });
    const user = userEvent.setup();
    renderRoutes("/interview/12", { routes: withRoutes });
    await user.click(await screen.findByRole("button", { name: "End" }));
    const dialog = await screen.findByRole("alertdialog");
    expect(within(dialog).getByText("End this session?")).toBeInTheDocument();
    expect(calls).toBe(0);
    await user.click(within(dialog).getByRole("button", { name: "End session" }));
    expect(await within(dialog).findByRole("alert")).toHaveTextContent("The service is down");
    await user.click(within(dialog).getByRole("button", { name: "End session" }));
    await waitFor(() => expect(within(dialog).getAllByRole("button", { name: "Ending..." })).toHaveLength(2));
    await waitFor(() => expect(release).not.toBeNull());
    release!();
    await waitFor(() => expect(screen.queryByRole("alertdialog")).toBeNull());
    await waitFor(() => expect(document.querySelector("[data-slot=interview-session]")).toHaveAttribute("data-status", "2"));
    expect(calls).toBe(2);
  });

  it.each([
    ["a running interview on the wide layout shows the screenshot notice", 1, false, false, true],
    ["a running written test on the wide layout shows it too", 1, true, false, true],
    ["the narrow layout shows none", 1, false, true, false],
    ["a Ready record shows none", 3, false, false, false],
    ["a finished record shows none", 2, false, false, false],
  ])("in a browser, %s", async (_name, status, writtenTest, narrow, shown) => {
    vi.spyOn(window, "matchMedia").mockImplementation(
      (query) => ({ matches: narrow, media: query, addEventListener: () => {}, removeEventListener: () => {}, addListener: () => {}, removeListener: () => {} }) as unknown as MediaQueryList,
    );
    service.on("GET", "/copilot/detail", { status: 200, body: { info: info(status, writtenTest ? 2 : 1), language_code: "en-US", details } });
    service.on("GET", "/copilot/update_time", { status: 200, body: {} });
    renderRoutes("/interview/12", { routes: withRoutes });
    await shownRecord();
    await waitFor(() => expect(cardIds()).toHaveLength(status === 3 ? 0 : 3));
    const notice = () => screen.queryByText("Questions from screenshots need the desktop client.");
    if (!shown) {
      expect(notice()).toBeNull();
      return;
    }
    expect(notice()).toBeInTheDocument();
    const user = userEvent.setup();
    await user.click(screen.getByRole("button", { name: "Close this notice" }));
    expect(notice()).toBeNull();
  });

  it("a running record without cards shows the shortcut guide a frame after the page, and never the empty list's line in its place", async () => {
    service.on("GET", "/copilot/detail", { status: 200, body: { info: info(1), language_code: "en-US", details: [] } });
    service.on("GET", "/copilot/update_time", { status: 200, body: {} });
    let emptyLineShown = false;
    const watch = new MutationObserver(() => {
      if (document.body.textContent?.includes("Nothing recognised yet.")) emptyLineShown = true;
    });
    watch.observe(document.body, { childList: true, subtree: true, characterData: true });
    renderRoutes("/interview/12", { routes: withRoutes });
    await shownRecord();
    await waitFor(() => expect(document.querySelector("[data-slot=shortcut-guide]")).not.toBeNull());
    watch.disconnect();
    expect(emptyLineShown).toBe(false);
  });

  it("the notice's button goes to the client download page", async () => {
    service.on("GET", "/copilot/detail", { status: 200, body: { info: info(1), language_code: "en-US", details: [] } });
    service.on("GET", "/copilot/update_time", { status: 200, body: {} });
    const user = userEvent.setup();
    renderRoutes("/interview/12", { routes: withRoutes });
    const notice = (await screen.findByText("Questions from screenshots need the desktop client.")).closest("aside")!;
    await user.click(within(notice as HTMLElement).getByRole("button", { name: "Download the client" }));
    expect(await screen.findByText("download page")).toBeInTheDocument();
  });

  it("answers take the stored text size and follow a change of it", async () => {
    localStorage.setItem("copilotContentFontSizePx", "18");
    service.on("GET", "/copilot/detail", { status: 200, body: { info: info(2), language_code: "en-US", details } });
    renderRoutes("/interview/12", { routes: withRoutes });
    const answer = await screen.findByText("Second answer");
    const sized = () => (answer.closest("[style]") as HTMLElement | null)?.style.fontSize;
    expect(sized()).toBe("18px");
    act(() => void window.dispatchEvent(new CustomEvent("copilot-content-font-size-changed", { detail: { fontSizePx: 13 } })));
    await waitFor(() => expect(sized()).toBe("13px"));
    localStorage.removeItem("copilotContentFontSizePx");
  });

  it.each([
    ["an interview goes back to the interview list", 1, "/interview/12", "interview list:"],
    ["a written test opened from the Me page goes back to the written tests, keeping the marker", 2, "/interview/12?from=me", "written tests:?from=me"],
  ])("the back button: %s", async (_name, type, start, expected) => {
    service.on("GET", "/copilot/detail", { status: 200, body: { info: info(3, type), language_code: "en-US", details: [] } });
    function Where({ name }: { name: string }) {
      const { search } = useLocation();
      return <p>{`${name}:${search}`}</p>;
    }
    const user = userEvent.setup();
    renderRoutes(start, { routes: [...routes, { path: "/interview", element: <Where name="interview list" /> }, { path: "/written-test", element: <Where name="written tests" /> }] });
    await user.click(await screen.findByRole("button", { name: "Back" }));
    expect(await screen.findByText(expected)).toBeInTheDocument();
  });

  it("starting a written test in a browser explains that it needs the desktop client and starts nothing", async () => {
    service.on("GET", "/copilot/detail", { status: 200, body: { info: info(3, 2), language_code: "en-US", details: [] } });
    const user = userEvent.setup();
    renderRoutes("/interview/12", { routes: withRoutes });
    await user.click(await screen.findByRole("button", { name: "Start" }));
    const dialog = await screen.findByRole("dialog");
    expect(within(dialog).getByText("Desktop client required")).toBeInTheDocument();
    expect(within(dialog).getAllByRole("listitem")).toHaveLength(3);
    expect(service.requests.map((r) => r.path)).not.toContain("/copilot/start");
    await user.click(within(dialog).getByRole("button", { name: "Download the client" }));
    expect(await screen.findByText("download page")).toBeInTheDocument();
  });
});

describe("SessionPageBoundary", () => {
  function Broken(): never {
    throw new Error("render exploded");
  }
  const boundaryRoutes = [
    { path: "/interview/:slug", element: <SessionPageBoundary><Broken /></SessionPageBoundary> },
    { path: "/interview", element: <p>session list</p> },
  ];

  it("shows the failure with the error's message, reloads the window and goes back to the list", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const reload = vi.spyOn(pageNavigation, "reload").mockImplementation(() => {});
    const user = userEvent.setup();
    renderRoutes("/interview/12", { routes: boundaryRoutes });
    expect(await screen.findByText("The page failed to load")).toBeInTheDocument();
    expect(screen.getByText("render exploded")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Reload" }));
    expect(reload).toHaveBeenCalledTimes(1);
    await user.click(screen.getByRole("button", { name: "Back to list" }));
    expect(await screen.findByText("session list")).toBeInTheDocument();
  });
});
