import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { createMemoryRouter, RouterProvider } from "react-router";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installFakeService, type FakeReply, type FakeService } from "@/test/fake-service";
import { TestProviders } from "@/test/app-providers";
import { ResumeImportDialog } from "./resume-import-dialog";

let service: FakeService;
beforeEach(() => {
  service = installFakeService();
});
afterEach(() => service.restore());

function Harness() {
  const [open, setOpen] = useState(true);
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        Open import
      </button>
      <ResumeImportDialog open={open} onOpenChange={setOpen} />
    </>
  );
}

function renderDialog() {
  const router = createMemoryRouter([{ path: "/resume", element: <Harness /> }], { initialEntries: ["/resume"] });
  render(
    <TestProviders>
      <RouterProvider router={router} />
    </TestProviders>,
  );
}

describe("ResumeImportDialog", () => {
  it("can be closed while the file is parsed, and a reply after the close does not reach the next opening", async () => {
    let answer: (reply: FakeReply) => void = () => {};
    service.on("POST", "/resume/import_file", () => new Promise<FakeReply>((resolve) => (answer = resolve)));
    const user = userEvent.setup();
    renderDialog();
    const dialog = await screen.findByRole("dialog", { name: "Import resume" });
    await user.upload(within(dialog).getByLabelText("Choose a resume file"), new File(["%PDF"], "cv.pdf"));
    await user.click(within(dialog).getByRole("button", { name: "Start parsing" }));
    await within(dialog).findByText("Parsing resume content. Please keep this window open...");
    expect(within(dialog).getByRole("button", { name: "Cancel" })).toBeDisabled();

    await user.keyboard("{Escape}");
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    answer({ status: 200, body: { data: { draft_id: "late", parsed_resume: { name: "Late draft" } } } });

    await user.click(screen.getByRole("button", { name: "Open import" }));
    const again = await screen.findByRole("dialog", { name: "Import resume" });
    expect(within(again).getByRole("button", { name: "Start parsing" })).toBeDisabled();
    expect(within(again).queryByText("Parsed draft is ready")).toBeNull();
    expect(screen.queryByText("Parsing complete. Please review the draft.")).toBeNull();
  });

  it("a parsed draft saved by two clicks in a row, the second before the dialog shows the save running, becomes one resume", async () => {
    service.on("POST", "/resume/import_file", { status: 200, body: { data: { draft_id: "d1", parsed_resume: { name: "Ada" } } } });
    service.on("POST", "/resume/save", { status: 200, body: { resume_id: 9 } });
    const user = userEvent.setup();
    renderDialog();
    const dialog = await screen.findByRole("dialog", { name: "Import resume" });
    await user.upload(within(dialog).getByLabelText("Choose a resume file"), new File(["%PDF"], "cv.pdf"));
    await user.click(within(dialog).getByRole("button", { name: "Start parsing" }));
    const save = await within(dialog).findByRole("button", { name: "Save as resume" });
    act(() => void fireEvent.click(save));
    act(() => void fireEvent.click(save));
    await screen.findByText("Resume imported successfully");
    expect(service.requests.filter((r) => r.path === "/resume/save")).toHaveLength(1);
  });
});
