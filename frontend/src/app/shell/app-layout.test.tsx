import { act, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installFakeHost } from "@/native/testing/fake-host";
import { authTokenKey, resetAuthTokenStoreForTests } from "@/services/auth-token-store";
import { renderRoutes } from "@/test/app-providers";
import { installFakeService, type FakeService } from "@/test/fake-service";
import { SIDEBAR_GROUPS_STORAGE_KEY } from "./sidebar-groups";

const TOKEN = `bw_${"L".repeat(43)}`;

let service: FakeService;

beforeEach(() => {
  service = installFakeService();
  service.on("GET", "/auth/methods", { status: 200, body: { turnstile: false } });
});

afterEach(() => {
  service.restore();
  resetAuthTokenStoreForTests();
});

function sidebar(): HTMLElement {
  // The md+ sidebar is the first one; the drawer holds another when open.
  const element = document.querySelector<HTMLElement>("aside[data-slot=sidebar]");
  if (!element) throw new Error("no sidebar");
  return element;
}

describe("application shell", () => {
  it("signed out: the guest sidebar with the sign-in prompt and every navigation entry", async () => {
    renderRoutes("/home");
    await screen.findAllByRole("navigation", { name: "Main navigation" });
    const aside = within(sidebar());
    expect(aside.getByText("Sign in to continue")).toBeInTheDocument();
    expect(aside.getByText("Sign in to use all features.")).toBeInTheDocument();
    const names = aside.getAllByRole("link").map((link) => link.textContent);
    expect(names).toEqual(["Home", "Invite Friends", "Interviews", "Assessments", "Mock Interview", "Question Prediction", "Resumes", "Knowledge Base", "Hot Words", "Download Client"]);
    expect(aside.getByRole("link", { name: "Home" })).toHaveAttribute("aria-current", "page");
  });

  it("signed in: the user's card with the two start buttons, which open their modal routes", async () => {
    localStorage.setItem(authTokenKey, TOKEN);
    service.on("GET", "/user/info", { status: 200, body: { user_id: 3, user_name: "Ann Example" } });
    const { router } = renderRoutes("/copilot?tab=mock");
    const aside = within(await waitFor(() => {
      const element = document.querySelector("[data-slot=sidebar-user-card]");
      if (!element) throw new Error("no user card yet");
      return sidebar();
    }));
    expect(aside.getByText("Ann Example")).toBeInTheDocument();
    expect(aside.getByRole("link", { name: "Mock Interview" })).toHaveAttribute("aria-current", "page");
    await userEvent.click(aside.getByRole("button", { name: "Interview" }));
    expect(router.state.location.state).toEqual({ modal: "/start-interview" });
    expect(router.state.location.pathname + router.state.location.search).toBe("/copilot?tab=mock");
    expect(await screen.findByRole("dialog")).toBeInTheDocument();
  });

  it("while the user's record fails to load the guest sidebar stands in, without a message", async () => {
    localStorage.setItem(authTokenKey, TOKEN);
    service.on("GET", "/user/info", { status: 500, body: { code: 1005, message: "Internal server error" } });
    renderRoutes("/home");
    await screen.findAllByRole("navigation", { name: "Main navigation" });
    await waitFor(() => expect(service.requests.filter((request) => request.path === "/user/info").length).toBeGreaterThan(0));
    expect(within(sidebar()).getByText("Sign in to continue")).toBeInTheDocument();
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("a group's header closes and opens it and stores the whole group state", async () => {
    renderRoutes("/home");
    await screen.findAllByRole("navigation", { name: "Main navigation" });
    const header = within(sidebar()).getByRole("button", { name: "Data Management" });
    await userEvent.click(header);
    expect(JSON.parse(localStorage.getItem(SIDEBAR_GROUPS_STORAGE_KEY)!)).toEqual({ interviewAssistant: true, dataManagement: false, accountServices: true });
    expect(within(sidebar()).queryByRole("link", { name: "Resumes" })).toBeNull();
    await userEvent.click(header);
    expect(JSON.parse(localStorage.getItem(SIDEBAR_GROUPS_STORAGE_KEY)!).dataManagement).toBe(true);
  });

  it("the group of the current page opens by itself, without storing it", async () => {
    localStorage.setItem(SIDEBAR_GROUPS_STORAGE_KEY, JSON.stringify({ dataManagement: false }));
    renderRoutes("/knowledge/4");
    await screen.findAllByRole("navigation", { name: "Main navigation" });
    expect(within(sidebar()).getByRole("link", { name: "Knowledge Base" })).toHaveAttribute("aria-current", "page");
    expect(JSON.parse(localStorage.getItem(SIDEBAR_GROUPS_STORAGE_KEY)!)).toEqual({ dataManagement: false });
  });

  it("collapsing narrows the sidebar and the main area's offset; groups become popovers", async () => {
    renderRoutes("/resume");
    await screen.findAllByRole("navigation", { name: "Main navigation" });
    const main = document.querySelector<HTMLElement>("[data-slot=app-main]")!;
    expect(main.style.getPropertyValue("--app-sidebar-offset")).toBe("256px");
    await userEvent.click(screen.getByRole("button", { name: "Collapse sidebar" }));
    expect(main.style.getPropertyValue("--app-sidebar-offset")).toBe("64px");
    expect(sidebar()).toHaveAttribute("data-collapsed", "true");
    await userEvent.click(within(sidebar()).getByRole("button", { name: "Data Management" }));
    const popover = await screen.findByRole("dialog");
    await userEvent.click(within(popover).getByRole("link", { name: "Hot Words" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(screen.getByRole("button", { name: "Expand sidebar" })).toBeInTheDocument();
  });

  it("the drawer opens from the menu button and closes on Escape, on the backdrop and on navigation", async () => {
    const user = userEvent.setup();
    renderRoutes("/resume");
    await screen.findAllByRole("navigation", { name: "Main navigation" });
    const drawer = () => document.querySelector("[data-slot=mobile-drawer]");
    await user.click(screen.getByRole("button", { name: "Open navigation menu" }));
    expect(drawer()).not.toBeNull();
    await user.keyboard("{Escape}");
    expect(drawer()).toBeNull();
    await user.click(screen.getByRole("button", { name: "Open navigation menu" }));
    // A click inside the panel does not reach the backdrop.
    await user.click(within(drawer() as HTMLElement).getByText("Sign in to use all features."));
    expect(drawer()).not.toBeNull();
    await user.click(document.querySelector<HTMLElement>("[data-slot=mobile-drawer-backdrop]")!);
    expect(drawer()).toBeNull();
    await user.click(screen.getByRole("button", { name: "Open navigation menu" }));
    await user.click(within(drawer() as HTMLElement).getByRole("link", { name: "Hot Words" }));
    expect(drawer()).toBeNull();
    await waitFor(() => expect(document.querySelector("[data-slot=app-content]")).toHaveAttribute("data-route", "/hotwords"));
  });

  it("in a browser: the mobile header with its back target, and bottom tabs on tab pages", async () => {
    const { router } = renderRoutes("/resume?from=me");
    await screen.findAllByRole("navigation", { name: "Main navigation" });
    expect(document.querySelector("#mobile-shell-header-action-slot")).not.toBeNull();
    expect(screen.queryByRole("navigation", { name: "Main sections" })).toBeNull();
    await userEvent.click(screen.getByRole("button", { name: "Back" }));
    await waitFor(() => expect(router.state.location.pathname).toBe("/me"));
    const tabs = await screen.findByRole("navigation", { name: "Main sections" });
    expect(within(tabs).getByRole("link", { name: "Me" })).toHaveAttribute("aria-current", "page");
    expect(document.querySelector("[data-slot=mobile-header]")).toBeNull();
    await act(() => router.navigate("/home?hideBottomTab=true"));
    expect(screen.queryByRole("navigation", { name: "Main sections" })).toBeNull();
  });

  it("in the desktop host: status chips, the client download item hidden, no mobile header or bottom tabs", async () => {
    const host = installFakeHost("linux");
    host.handle("window.set_theme", () => null);
    // The Linux host cannot keep a window out of screen capture and says so.
    host.handle("set_window_content_protected", () => ({ desired: false, effective: false, supported: false, reason: "unsupported_windows_version" }));
    renderRoutes("/home");
    await screen.findAllByRole("navigation", { name: "Main navigation" });
    await waitFor(() =>
      expect(document.querySelector("[data-slot=content-protection-chip]")).toHaveTextContent("Screen-share hiding unsupported"),
    );
    expect(document.querySelector("[data-slot=click-through-chip]")).toHaveTextContent("Click-through off");
    expect(within(sidebar()).queryByRole("link", { name: "Download Client" })).toBeNull();
    expect(screen.queryByRole("navigation", { name: "Main sections" })).toBeNull();
    expect(document.querySelector("[data-slot=top-bar]")).not.toHaveClass("hidden");
  });

  it("breadcrumbs: every crumb but the last links to its prefix", async () => {
    renderRoutes("/resume/12");
    const trail = await screen.findByRole("navigation", { name: "breadcrumb" });
    expect(within(trail).getByRole("link", { name: "Home" })).toHaveAttribute("href", "/");
    expect(within(trail).getByRole("link", { name: "Resumes" })).toHaveAttribute("href", "/resume");
    expect(within(trail).getByText("Resume Details")).toHaveAttribute("aria-current", "page");
  });

  it("shows the shell's texts in Chinese", async () => {
    renderRoutes("/interview/5?source=written-test", { language: "zh" });
    const trail = await screen.findByRole("navigation", { name: "breadcrumb" });
    expect(screen.getAllByRole("navigation", { name: "主导航" }).length).toBeGreaterThan(0);
    expect(within(trail).getByRole("link", { name: "笔试记录" })).toHaveAttribute("href", "/written-test");
    expect(within(trail).getByText("笔试详情")).toBeInTheDocument();
    expect(within(sidebar()).getByText("登录后继续")).toBeInTheDocument();
  });
});
