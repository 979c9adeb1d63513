import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { TestProviders } from "@/test/app-providers";
import { installFakeService, type FakeService } from "@/test/fake-service";
import { HotwordLibraryForm } from "./hotword-library-form";

let service: FakeService;
beforeEach(() => {
  service = installFakeService();
  service.on("POST", "/hotword/group/upsert", { status: 200, body: { id: 7 } });
});
afterEach(() => service.restore());

function renderForm(onSaved = vi.fn()) {
  render(
    <TestProviders>
      <HotwordLibraryForm onSaved={onSaved} />
    </TestProviders>,
  );
  return { input: screen.getByRole("textbox"), create: screen.getByRole("button", { name: "Create" }), onSaved };
}

describe("HotwordLibraryForm", () => {
  it("cuts a pasted name by whole characters", () => {
    const { input } = renderForm();
    fireEvent.change(input, { target: { value: `${"a".repeat(39)}😀😀` } });
    expect((input as HTMLInputElement).value).toBe("a".repeat(39));
  });

  it.each([
    ["made of control characters", "\u0000\u0000", "The name may not contain control characters."],
    ["with a control character inside", "Acme\u0007", "The name may not contain control characters."],
    ["made of zero-width characters", "\u200B\u200D", "Enter a name with visible characters."],
  ])("refuses a name %s with a message at the field and sends nothing", async (_name, value, message) => {
    const { input, create } = renderForm();
    fireEvent.change(input, { target: { value } });
    fireEvent.click(create);
    expect(await screen.findByText(message)).toBeInTheDocument();
    expect(input).toHaveAttribute("aria-invalid", "true");
    expect(service.requests.filter((r) => r.path === "/hotword/group/upsert")).toEqual([]);
  });

  it("saves a visible name, trimmed", async () => {
    const { input, create, onSaved } = renderForm();
    fireEvent.change(input, { target: { value: "  Acme 😀  " } });
    fireEvent.click(create);
    await waitFor(() => expect(onSaved).toHaveBeenCalledWith(7));
    expect(service.requests.find((r) => r.path === "/hotword/group/upsert")?.body).toEqual({ group_name: "Acme 😀" });
  });
});
