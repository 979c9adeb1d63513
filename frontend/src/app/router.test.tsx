import { act, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { matchRoutes } from "react-router";
import { describe, expect, it } from "vitest";
import { Button, Link, useModals } from "@/components/ui";
import { renderRoutes } from "@/test/app-providers";
import { buildRoutes } from "./app-router";
import { modalEntries, pageEntries, routeOfPageFile } from "./page-files";
import { fillRouteParams, MODAL_PATHS, ROUTE_PATHS } from "@/router/route-paths";

describe("page files", () => {
  it.each([
    ["/src/pages/_app.tsx", { kind: "layout" }],
    ["/src/pages/index.tsx", { kind: "page", path: "/" }],
    ["/src/pages/home/index.tsx", { kind: "page", path: "/home" }],
    ["/src/pages/interview/start.tsx", { kind: "page", path: "/interview/start" }],
    ["/src/pages/interview/[slug].tsx", { kind: "page", path: "/interview/:slug" }],
    ["/src/pages/sync/[recordId].tsx", { kind: "page", path: "/sync/:recordId" }],
    ["/src/pages/[...path].tsx", { kind: "page", path: "*" }],
    ["/src/pages/+start-interview.tsx", { kind: "modal", path: "/start-interview" }],
    ["/src/pages/spec.tsx", { kind: "page", path: "/spec" }],
    ["/src/pages/home/index.test.tsx", null],
    ["/src/pages/home/_parts.tsx", null],
    ["/src/components/x.tsx", null],
  ])("%s", (file, route) => {
    expect(routeOfPageFile(file)).toEqual(route);
  });

  it("are exactly the routes and modal routes of the route table", () => {
    expect(pageEntries().map((entry) => entry.path).sort()).toEqual([...ROUTE_PATHS].sort());
    expect(modalEntries().map((entry) => entry.path).sort()).toEqual([...MODAL_PATHS].sort());
  });

  it("a static segment wins over a parameter", () => {
    const routes = buildRoutes();
    const leaf = (path: string) => matchRoutes(routes, path)?.at(-1)?.route.path;
    expect(leaf("/interview/start")).toBe("interview/start");
    expect(leaf("/interview/42")).toBe("interview/:slug");
    expect(leaf("/mock-interview/test")).toBe("mock-interview/test");
    expect(leaf("/knowledge/create")).toBe("knowledge/create");
    expect(leaf("/nowhere/at/all")).toBe("*");
  });

  it("fills route parameters, encoded", () => {
    expect(fillRouteParams("/mock-interview/:slug", { slug: "前端 dev" })).toBe("/mock-interview/%E5%89%8D%E7%AB%AF%20dev");
    expect(fillRouteParams("/knowledge/:id", { id: 4 })).toBe("/knowledge/4");
    expect(fillRouteParams("/home?tab=x", undefined)).toBe("/home?tab=x");
  });
});

function renderApp(path: string) {
  return renderRoutes(path).router;
}

describe("routes in the shell", () => {
  it.each([
    ["/", "/home"],
    ["/spec", "/home"],
    ["/language-test", "/home"],
    ["/websocket-test", "/home"],
    ["/mock-interview/test", "/home"],
    ["/mock-interview-demo", "/home"],
    ["/mock-interview-record", "/mock-interview"],
    ["/mock-interview-record?from=me", "/mock-interview?from=me"],
    // Addresses that match no page, also under a language segment.
    ["/no/such/page", "/home"],
    ["/en/interview", "/home"],
    ["/zh/home", "/home"],
  ])("%s is replaced by %s", async (from, to) => {
    const router = renderApp(from);
    await waitFor(() => expect(router.state.location.pathname + router.state.location.search).toBe(to));
    // A replacement, not a new history entry.
    expect(router.state.historyAction).toBe("REPLACE");
  });

  it.each([
    ["/interview/start", "/interview/start"],
    ["/interview/42", "/interview/:slug"],
    ["/knowledge/create", "/knowledge/create"],
    ["/resume/diagnosis-detail?resumeId=7", "/resume/diagnosis-detail"],
  ])("%s opens the page of %s inside the shell", async (path, route) => {
    renderApp(path);
    await waitFor(() => expect(document.querySelector("[data-slot=app-content]")).toHaveAttribute("data-route", route));
    expect(screen.getAllByRole("navigation", { name: "Main navigation" }).length).toBeGreaterThan(0);
  });

  it("the sync viewer gets no sidebar or bars", async () => {
    renderApp("/sync/12");
    await waitFor(() => expect(document.querySelector("[data-slot=app-content]")).toHaveAttribute("data-route", "/sync/:recordId"));
    expect(screen.queryByRole("navigation", { name: "Main navigation" })).toBeNull();
    expect(document.querySelector("[data-slot=top-bar]")).toBeNull();
  });
});

describe("modal routes", () => {
  let modals: ReturnType<typeof useModals> | null = null;

  function Opener() {
    modals = useModals();
    return (
      <>
        <span data-testid="current-modal">{modals.current}</span>
        <Button onClick={() => modals!.open("/start-interview", { state: { keep: 1 } })}>open</Button>
        <Link to="/knowledge/:id" params={{ id: 7 }}>
          knowledge seven
        </Link>
      </>
    );
  }

  function renderOpener() {
    const routes = buildRoutes();
    routes[0]!.children!.push({ path: "opener", Component: Opener });
    return renderRoutes("/opener?x=1", { routes }).router;
  }

  it("opens on top of the current page through the history state, and the back step closes it", async () => {
    const router = renderOpener();
    await userEvent.click(await screen.findByRole("button", { name: "open" }));
    expect(await screen.findByRole("dialog")).toBeInTheDocument();
    expect(router.state.location.pathname + router.state.location.search).toBe("/opener?x=1");
    expect(router.state.location.state).toEqual({ keep: 1, modal: "/start-interview" });
    expect(screen.getByTestId("current-modal")).toHaveTextContent("/start-interview");

    await act(() => router.navigate(-1));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(router.state.location.pathname).toBe("/opener");
    expect(screen.getByRole("link", { name: "knowledge seven" })).toHaveAttribute("href", "/knowledge/7");
  });

  it("closing navigates with an empty modal, keeping the rest of the state", async () => {
    const router = renderOpener();
    await userEvent.click(await screen.findByRole("button", { name: "open" }));
    expect(await screen.findByRole("dialog")).toBeInTheDocument();
    await act(async () => modals!.close());
    await waitFor(() => expect(router.state.location.state).toEqual({ keep: 1, modal: "" }));
    expect(router.state.location.pathname + router.state.location.search).toBe("/opener?x=1");
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
  });
});
