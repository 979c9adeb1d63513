import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installFakeService, type FakeService } from "@/test/fake-service";
import { renderRoutes } from "@/test/app-providers";

let service: FakeService;
beforeEach(() => {
  service = installFakeService();
  service.on("GET", "/resume/list", { status: 200, body: { resume: [{ id: 4, name: "Old", project: ["工作经历：A", "项目经历：B"] }] } });
  service.on("POST", "/resume/save", { status: 200, body: { resume_id: 9 } });
});
afterEach(() => service.restore());

describe("resume editor", () => {
  it("edits a stored resume of the older form", async () => {
    renderRoutes("/resume/4");
    expect(await screen.findByLabelText("Work Experience 1")).toHaveValue("A");
  });

  it("a new resume saved twice posts 0, then the returned id", async () => {
    renderRoutes("/resume/0");
    await userEvent.type(await screen.findByLabelText(/Resume name/), "N");
    await userEvent.click(screen.getByRole("button", { name: "Save Resume" }));
    await screen.findByText("Resume saved");
    await userEvent.click(screen.getByRole("button", { name: "Save Resume" }));
    const saves = () => service.requests.filter((r) => r.path === "/resume/save").map((r) => (r.body as { resume_id: number }).resume_id);
    await expect.poll(saves).toEqual([0, 9]);
  });

  it("a new resume saved by two clicks in a row, the second before the page shows the save running, is created once", async () => {
    const { router } = renderRoutes("/resume/0");
    await userEvent.type(await screen.findByLabelText(/Resume name/), "N");
    const save = screen.getByRole("button", { name: "Save Resume" });
    act(() => void fireEvent.click(save));
    act(() => void fireEvent.click(save));
    // Saved: the page moves to the new resume's address.
    await waitFor(() => expect(router.state.location.pathname).toBe("/resume/9"));
    expect(service.requests.filter((r) => r.path === "/resume/save").map((r) => (r.body as { resume_id: number }).resume_id)).toEqual([0]);
  });

  it("a resume without a name is not sent, and the name field says why", async () => {
    renderRoutes("/resume/0");
    await userEvent.type(await screen.findByLabelText("Work Experience 1"), "Built a search engine");
    await userEvent.click(screen.getByRole("button", { name: "Save Resume" }));
    expect(await screen.findByText("Resume name cannot be empty")).toBeInTheDocument();
    expect(screen.getByLabelText(/Resume name/)).toHaveAttribute("aria-invalid", "true");
    expect(service.requests.filter((r) => r.path === "/resume/save")).toEqual([]);
  });

  it("added and removed entries are what is saved", async () => {
    renderRoutes("/resume/4");
    await screen.findByLabelText("Work Experience 1");
    await userEvent.click(screen.getByRole("button", { name: "Add Education" }));
    await userEvent.type(screen.getByLabelText("School"), "Cambridge");
    await userEvent.click(screen.getByRole("button", { name: "Add work experience" }));
    await userEvent.type(screen.getByLabelText("Work Experience 2"), "B2");
    await userEvent.click(screen.getByRole("button", { name: "Delete Work Experience 1" }));
    await userEvent.click(await screen.findByRole("button", { name: "Confirm Delete" }));
    await waitFor(() => expect(screen.queryByLabelText("Work Experience 2")).toBeNull());
    expect(screen.getByLabelText("Work Experience 1")).toHaveValue("B2");
    await userEvent.click(screen.getByRole("button", { name: "Save Resume" }));
    await waitFor(() => expect(service.requests.filter((r) => r.path === "/resume/save")).toHaveLength(1));
    expect(service.requests.find((r) => r.path === "/resume/save")!.body).toMatchObject({
      resume_id: 4,
      name: "Old",
      education: [{ school: "Cambridge", major: "", degree: "本科" }],
      work_experience: ["B2"],
      project_experience: ["B"],
    });
  });
});
