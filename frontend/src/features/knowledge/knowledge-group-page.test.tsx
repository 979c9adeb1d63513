import { fireEvent, screen, waitFor, within } from "@testing-library/react";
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

describe("knowledge group capacity", () => {
  const group = (qa_count: number) => ({ status: 200, body: { list: [{ id: 3, group_name: "Backend", knowledge_type: "qa", qa_count }], total: 1 } });

  it("comes from the group's own count, not from a searched page: 78 pairs leave room for 2 of 5 imported pairs", async () => {
    service.on("GET", "/knowledge/group/list", group(78));
    // The search finds one pair: the page's total is 1, the group still holds 78.
    service.on("GET", "/knowledge/qa/list", { status: 200, body: { list: [{ id: 1, question: "Kafka?", answer: "A log.", updated_at: 1 }], total: 1 } });
    service.on("POST", "/knowledge/import/preview", {
      status: 200,
      body: { type: "qa", source_file_name: "five.csv", qa_pairs: Array.from({ length: 5 }, (_, i) => ({ question: `Q${i}`, answer: `A${i}` })), chunks: [], warnings: [] },
    });
    renderRoutes("/knowledge/3");
    await userEvent.type(await screen.findByRole("searchbox", { name: "Search this group" }), "kafka");
    await waitFor(() => expect(keywords()).toContain("kafka"));
    await screen.findByText("Page 1 of 1 · 1 items");
    await userEvent.click(screen.getAllByRole("button", { name: "Import" })[0]!);
    const dialog = await screen.findByRole("dialog", { name: "Import Q&A pairs" });
    await userEvent.upload(within(dialog).getByLabelText("Choose a file"), new File(["q,a"], "five.csv"));
    await userEvent.click(within(dialog).getByRole("button", { name: "Parse preview" }));
    expect(await within(dialog).findByText("You can import 2 more items. 5 valid items are selected, so remove extra items before importing.")).toBeInTheDocument();
    expect(within(dialog).getByText("Room for 2 more items")).toBeInTheDocument();
    expect(within(dialog).getByRole("button", { name: "Import" })).toBeDisabled();
  });

  it("a group of 80 items offers no add or import, with the limit as the buttons' tip", async () => {
    service.on("GET", "/knowledge/group/list", group(80));
    renderRoutes("/knowledge/3");
    await screen.findByText("Page 1 of 4 · 31 items");
    const add = screen.getAllByRole("button", { name: "Add Q&A pair" })[0]!;
    const importing = screen.getAllByRole("button", { name: "Import" })[0]!;
    expect(add).toBeDisabled();
    expect(importing).toBeDisabled();
    await userEvent.hover(add.parentElement!);
    expect((await screen.findAllByText("This group is full (80 items).")).length).toBeGreaterThan(0);
  });

  it("counts an emoji as one character: a piece of 400 emoji fits, the 401st is cut off", async () => {
    service.on("GET", "/knowledge/group/list", { status: 200, body: { list: [{ id: 3, group_name: "Docs", knowledge_type: "document", chunk_count: 0 }], total: 1 } });
    service.on("GET", "/knowledge/document/chunk/list", { status: 200, body: { list: [], total: 0 } });
    service.on("POST", "/knowledge/document/chunk/upsert", { status: 200, body: { id: 5 } });
    renderRoutes("/knowledge/3");
    await userEvent.click((await screen.findAllByRole("button", { name: "Add document content" }))[0]!);
    const dialog = await screen.findByRole("dialog", { name: "Add document content" });
    fireEvent.change(within(dialog).getByLabelText("Content"), { target: { value: "😀".repeat(401) } });
    expect(within(dialog).getByText("400/400")).toBeInTheDocument();
    await userEvent.click(within(dialog).getByRole("button", { name: "Save" }));
    await waitFor(() => expect(service.requests.find((r) => r.path === "/knowledge/document/chunk/upsert")?.body).toEqual({ group_id: 3, content: "😀".repeat(400) }));
  });
});

describe("knowledge item forms", () => {
  const posts = (path: string) => service.requests.filter((r) => r.method === "POST" && r.path === path);
  const openAddPair = async () => {
    renderRoutes("/knowledge/3");
    await userEvent.click((await screen.findAllByRole("button", { name: "Add Q&A pair" }))[0]!);
    return screen.findByRole("dialog", { name: "Add Q&A pair" });
  };

  it.each([
    { case: "no answer", question: "Kafka?", answer: "   ", message: "Enter both a question and an answer.", invalid: "Answer" },
    { case: "no question", question: "", answer: "A log.", message: "Enter both a question and an answer.", invalid: "Question" },
    { case: "more than 400 characters together", question: "q".repeat(250), answer: "a".repeat(151), message: "An entry holds at most 400 characters.", invalid: "Answer" },
  ])("a pair with $case is not sent and says why at its field", async ({ question, answer, message, invalid }) => {
    service.on("POST", "/knowledge/qa/insert", { status: 200, body: {} });
    const dialog = await openAddPair();
    if (question) fireEvent.change(within(dialog).getByLabelText("Question"), { target: { value: question } });
    if (answer) fireEvent.change(within(dialog).getByLabelText("Answer"), { target: { value: answer } });
    await userEvent.click(within(dialog).getByRole("button", { name: "Save" }));
    expect((await within(dialog).findAllByText(message)).length).toBeGreaterThan(0);
    expect(within(dialog).getByLabelText(invalid)).toHaveAttribute("aria-invalid", "true");
    expect(posts("/knowledge/qa/insert")).toEqual([]);
    expect(screen.getByRole("dialog", { name: "Add Q&A pair" })).toBeInTheDocument();
  });

  it("a pair is sent trimmed to the group and the dialog closes; a refused one keeps the dialog open with the service's reason", async () => {
    service.on("POST", "/knowledge/qa/insert", { status: 500, body: { message: "Slow down" } });
    const dialog = await openAddPair();
    fireEvent.change(within(dialog).getByLabelText("Question"), { target: { value: "  Kafka? " } });
    fireEvent.change(within(dialog).getByLabelText("Answer"), { target: { value: " A log.  " } });
    await userEvent.click(within(dialog).getByRole("button", { name: "Save" }));
    await waitFor(() => expect(posts("/knowledge/qa/insert")).toHaveLength(1));
    expect(posts("/knowledge/qa/insert")[0]!.body).toEqual({ group_id: 3, question: "Kafka?", answer: "A log." });
    expect(await screen.findByText("Slow down")).toBeInTheDocument();
    expect(screen.getByRole("dialog", { name: "Add Q&A pair" })).toBeInTheDocument();

    service.on("POST", "/knowledge/qa/insert", { status: 200, body: {} });
    await userEvent.click(within(dialog).getByRole("button", { name: "Save" }));
    await waitFor(() => expect(screen.queryByRole("dialog", { name: "Add Q&A pair" })).toBeNull());
    expect(posts("/knowledge/qa/insert")).toHaveLength(2);
  });

  it("an item edited in place is saved under its id; cancel sends nothing", async () => {
    service.on("POST", "/knowledge/qa/upsert", { status: 200, body: {} });
    renderRoutes("/knowledge/3");
    const row = () => screen.getAllByRole("listitem").find((item) => item.getAttribute("data-key") === "qa-1")!;
    await screen.findByText("Page 1");
    await userEvent.click(within(row()).getByRole("button", { name: "Edit" }));
    expect(within(row()).getByLabelText("Question")).toHaveValue("Page 1");
    await userEvent.click(within(row()).getByRole("button", { name: "Cancel" }));
    expect(within(row()).queryByLabelText("Question")).toBeNull();

    await userEvent.click(within(row()).getByRole("button", { name: "Edit" }));
    fireEvent.change(within(row()).getByLabelText("Answer"), { target: { value: "  A log. " } });
    await userEvent.click(within(row()).getByRole("button", { name: "Save" }));
    await waitFor(() => expect(posts("/knowledge/qa/upsert").map((r) => r.body)).toEqual([{ id: 1, question: "Page 1", answer: "A log." }]));
    await waitFor(() => expect(within(row()).queryByLabelText("Question")).toBeNull());
  });

  it("the group's name is renamed in place with Enter; Escape and an unchanged name send nothing", async () => {
    service.on("POST", "/knowledge/group/upsert", { status: 200, body: { id: 3 } });
    renderRoutes("/knowledge/3");
    await userEvent.click(await screen.findByRole("button", { name: "Rename" }));
    await userEvent.keyboard("{Escape}");
    expect(screen.getByRole("heading", { name: "Backend" })).toBeInTheDocument();

    await userEvent.click(screen.getByRole("button", { name: "Rename" }));
    await userEvent.keyboard("{Enter}");
    await waitFor(() => expect(screen.getByRole("heading", { name: "Backend" })).toBeInTheDocument());
    expect(posts("/knowledge/group/upsert")).toEqual([]);

    await userEvent.click(screen.getByRole("button", { name: "Rename" }));
    const field = screen.getByRole("textbox", { name: "Rename" });
    await userEvent.clear(field);
    await userEvent.type(field, "   ");
    expect(screen.getByRole("button", { name: "Save" })).toBeDisabled();
    await userEvent.clear(field);
    await userEvent.type(field, " Platform {Enter}");
    await waitFor(() => expect(posts("/knowledge/group/upsert").map((r) => r.body)).toEqual([{ id: 3, group_name: "Platform" }]));
  });
});
