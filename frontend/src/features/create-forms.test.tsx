import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import type { ReactElement } from "react";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { TestProviders } from "@/test/app-providers";
import { installFakeService, type FakeService } from "@/test/fake-service";
import userEvent from "@testing-library/user-event";
import { HotwordLibraryForm } from "./hotwords/hotword-library-form";
import { KnowledgeGroupForm } from "./knowledge/knowledge-group-form";
import { emptyResumeDraft } from "./resumes/resume-rules";
import { GuideCreateForm } from "./prediction/guide-create-form";

let service: FakeService;
beforeEach(() => {
  service = installFakeService();
});
afterEach(() => service.restore());

// The second click comes after React rendered the first click's own updates,
// but before the mutation's pending state (which the query library hands on a
// timer later) has reached the page: a double click on a slow machine.
it.each<[string, string, (saved: () => void) => ReactElement]>([
  ["a new hot-word library", "/hotword/group/upsert", (saved) => <HotwordLibraryForm onSaved={saved} />],
  ["a new knowledge group", "/knowledge/group/upsert", (saved) => <KnowledgeGroupForm onCreated={saved} />],
])("%s is created once when Create is clicked twice in a row", async (_name, path, form) => {
  service.on("POST", path, { status: 200, body: { code: 0, data: { id: 4 } } });
  const saved = vi.fn();
  render(<TestProviders>{form(saved)}</TestProviders>);
  fireEvent.change(screen.getByRole("textbox", { name: "Name" }), { target: { value: "Backend" } });
  const create = screen.getByRole("button", { name: "Create" });
  act(() => void fireEvent.click(create));
  act(() => void fireEvent.click(create));
  await waitFor(() => expect(saved).toHaveBeenCalled());
  expect(service.requests.filter((r) => r.path === path)).toHaveLength(1);
});

it("a prep guide is created once when its button is clicked twice in a row", async () => {
  // The resume choice opens a list that asks the element for pointer capture and scrolling, which jsdom lacks.
  Object.assign(Element.prototype, { hasPointerCapture: () => false, releasePointerCapture: () => undefined, scrollIntoView: () => undefined });
  service.on("POST", "/prediction/3/predict", { status: 200, body: { code: 0, data: { id: 9 } } });
  const created = vi.fn();
  render(
    <TestProviders>
      <GuideCreateForm resumes={[{ ...emptyResumeDraft(), id: 3, name: "Ada" }]} resumesLoading={false} onCreated={created} onCreateResume={() => undefined} />
    </TestProviders>,
  );
  const user = userEvent.setup();
  await user.click(screen.getByRole("combobox"));
  await user.click(await screen.findByRole("option", { name: "Ada" }));
  const create = screen.getByRole("button", { name: "Create prep guide" });
  act(() => void fireEvent.click(create));
  act(() => void fireEvent.click(create));
  await waitFor(() => expect(created).toHaveBeenCalled());
  expect(service.requests.filter((r) => r.path === "/prediction/3/predict")).toHaveLength(1);
});
