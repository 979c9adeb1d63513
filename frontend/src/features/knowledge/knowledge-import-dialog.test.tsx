import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeService, type FakeService } from "@/test/fake-service";
import { TestProviders } from "@/test/app-providers";
import { KnowledgeImportDialog } from "./knowledge-import-dialog";

let service: FakeService;
beforeEach(() => {
  service = installFakeService();
});
afterEach(() => service.restore());

const pairs = Array.from({ length: 5 }, (_, i) => ({ question: `Q${i + 1}`, answer: `A${i + 1}` }));

function renderDialog(remaining: number) {
  const onOpenChange = vi.fn();
  render(
    <TestProviders>
      <KnowledgeImportDialog open onOpenChange={onOpenChange} groupId={7} type="qa" remaining={remaining} />
    </TestProviders>,
  );
  return { onOpenChange, dialog: screen.getByRole("dialog", { name: "Import Q&A pairs" }) };
}

describe("KnowledgeImportDialog", () => {
  it("with room for 2 of 5 valid pairs it explains the limit and imports once three are removed", async () => {
    service.on("POST", "/knowledge/import/preview", { status: 200, body: { type: "qa", source_file_name: "data.CSV", qa_pairs: pairs, chunks: [], warnings: ["Row 9 has no answer"] } });
    service.on("POST", "/knowledge/import/confirm", { status: 200, body: { inserted_count: 2, failed_items: [] } });
    const user = userEvent.setup();
    const { dialog, onOpenChange } = renderDialog(2);
    await user.upload(within(dialog).getByLabelText("Choose a file"), new File(["q,a"], "data.CSV"));
    await user.click(within(dialog).getByRole("button", { name: "Parse preview" }));
    await within(dialog).findByText("Row 9 has no answer");
    expect(within(dialog).getByText("You can import 2 more items. 5 valid items are selected, so remove extra items before importing.")).toBeInTheDocument();
    const confirm = within(dialog).getByRole("button", { name: "Import" });
    expect(confirm).toBeDisabled();
    for (const index of [5, 4, 3]) await user.click(within(dialog).getByRole("button", { name: `Remove item ${index}` }));
    expect(within(dialog).queryByText(/You can import/)).toBeNull();
    await user.click(confirm);
    await waitFor(() => expect(onOpenChange).toHaveBeenCalledWith(false));
    const sent = service.requests.find((r) => r.path === "/knowledge/import/confirm")!;
    expect(sent.body).toEqual({ group_id: 7, type: "qa", source_file_name: "data.CSV", qa_pairs: pairs.slice(0, 2) });
  });

  it("sends the file as multipart form data and refuses a file of another format", async () => {
    service.on("POST", "/knowledge/import/preview", { status: 200, body: { type: "qa", source_file_name: "a.csv", qa_pairs: [], chunks: [], warnings: [] } });
    const user = userEvent.setup({ applyAccept: false });
    const { dialog } = renderDialog(80);
    await user.upload(within(dialog).getByLabelText("Choose a file"), new File(["x"], "notes.TXT"));
    expect(await screen.findByText("This file format is not supported.")).toBeInTheDocument();
    await user.upload(within(dialog).getByLabelText("Choose a file"), new File(["q,a"], "a.csv"));
    await user.click(within(dialog).getByRole("button", { name: "Parse preview" }));
    await waitFor(() => expect(service.requests.some((r) => r.path === "/knowledge/import/preview")).toBe(true));
    const upload = service.requests.find((r) => r.path === "/knowledge/import/preview")!;
    expect(upload.body).toBeInstanceOf(FormData);
    expect(upload.headers["content-type"] ?? "").not.toMatch(/json/);
  });

  it.each([
    ["exactly 10 MB is taken", 10 * 1024 * 1024, true],
    ["one byte more is refused with the drop zone's own text, before any upload", 10 * 1024 * 1024 + 1, false],
  ])("%s", async (_name, size, taken) => {
    service.on("POST", "/knowledge/import/preview", { status: 200, body: { type: "qa", source_file_name: "big.csv", qa_pairs: [], chunks: [], warnings: [] } });
    const user = userEvent.setup();
    const { dialog } = renderDialog(80);
    const file = new File(["q,a"], "big.csv");
    Object.defineProperty(file, "size", { value: size });
    await user.upload(within(dialog).getByLabelText("Choose a file"), file);
    if (taken) {
      expect(within(dialog).getByText(/^big\.csv · /)).toBeInTheDocument();
    } else {
      // The toast repeats the drop zone's line, which the dialog also shows.
      await waitFor(() => expect(screen.getAllByText("xlsx, xls, csv · up to 10 MB")).toHaveLength(2));
      expect(within(dialog).queryByText(/^big\.csv · /)).toBeNull();
      await user.click(within(dialog).getByRole("button", { name: "Parse preview" }));
      expect(service.requests.some((r) => r.path === "/knowledge/import/preview")).toBe(false);
    }
  });
});
