import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { TestProviders } from "@/test/app-providers";
import { JobPositionPicker } from "./job-position-picker";

const originalMatchMedia = window.matchMedia;
afterEach(() => {
  window.matchMedia = originalMatchMedia;
});

/** Makes "(min-width: 640px)" match (wide menu) or not (drill-down). */
function setWide(wide: boolean) {
  window.matchMedia = (query: string) =>
    ({ matches: wide && query.includes("min-width: 640px"), media: query, addEventListener: () => {}, removeEventListener: () => {}, addListener: () => {}, removeListener: () => {} }) as unknown as MediaQueryList;
}

/** A form that keeps the picker's value, as the start forms do. */
function Host(props: { initial?: string; onChange?: (v: string) => void; placeholder?: string }) {
  const [value, setValue] = useState(props.initial ?? "");
  return (
    <>
      <JobPositionPicker
        value={value}
        placeholder={props.placeholder}
        onChange={(v) => {
          setValue(v);
          props.onChange?.(v);
        }}
      />
      <output data-testid="value">{value}</output>
    </>
  );
}

function renderPicker(props: Parameters<typeof Host>[0] = {}) {
  const onChange = vi.fn();
  render(
    <TestProviders>
      <Host {...props} onChange={onChange} />
    </TestProviders>,
  );
  return onChange;
}

const trigger = () => screen.getByRole("button", { expanded: false, name: /./ });
const menu = () => screen.findByRole("dialog", { name: "Select Job Category" });
const value = () => screen.getByTestId("value").textContent;

describe("JobPositionPicker", () => {
  it("wide menu: a Data & AI position asks for a language and yields the path with it", async () => {
    setWide(true);
    const user = userEvent.setup();
    const onChange = renderPicker();
    expect(trigger()).toHaveTextContent("Select Job Category");
    await user.click(trigger());
    const m = await menu();
    // The first category is highlighted until another is chosen.
    expect(within(m).getByRole("button", { name: "Software Engineering" })).toHaveAttribute("aria-current", "true");
    await user.click(within(m).getByRole("button", { name: "Data & AI" }));
    const group = within(m).getByRole("region", { name: "AI & Machine Learning" });
    await user.click(within(group).getByRole("button", { name: "LLM Engineer" }));
    expect(onChange).not.toHaveBeenCalled();
    expect(within(m).getByText("Select Programming Language")).toBeInTheDocument();
    await user.type(within(m).getByRole("searchbox", { name: "Search programming languages..." }), "pyt");
    await user.click(within(m).getByRole("button", { name: "Python" }));
    expect(onChange).toHaveBeenLastCalledWith("Data & AI > AI & Machine Learning > LLM Engineer | Python");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.getByRole("button", { name: /LLM Engineer \| Python/ })).toBeInTheDocument();
  });

  it("a Design position closes at once without a language step", async () => {
    setWide(true);
    const user = userEvent.setup();
    renderPicker();
    await user.click(trigger());
    const m = await menu();
    await user.click(within(m).getByRole("button", { name: "Design" }));
    await user.click(within(m).getByRole("button", { name: "UX Designer" }));
    expect(value()).toBe("Design > Product & Visual Design > UX Designer");
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("search lists Validation Engineer under both of its groups; no match says so", async () => {
    setWide(true);
    const user = userEvent.setup();
    renderPicker();
    await user.click(trigger());
    const m = await menu();
    const field = within(m).getByRole("searchbox", { name: "Search positions..." });
    await user.type(field, "VALIDATION");
    expect(within(m).getByText("Search Results")).toBeInTheDocument();
    const hardware = within(m).getByRole("region", { name: "Hardware & Embedded > Electronics & Embedded" });
    const health = within(m).getByRole("region", { name: "Life Sciences & Health > Medical Devices & Healthcare" });
    expect(within(hardware).getAllByRole("button").map((b) => b.textContent)).toEqual(["Validation Engineer"]);
    await user.click(within(health).getByRole("button", { name: "Validation Engineer" }));
    expect(value()).toBe("Life Sciences & Health > Medical Devices & Healthcare > Validation Engineer");
    await user.click(trigger());
    const again = await menu();
    const cleared = within(again).getByRole("searchbox", { name: "Search positions..." });
    expect(cleared).toHaveValue("");
    await user.type(cleared, "astronaut");
    expect(within(again).getByText("No matching positions found")).toBeInTheDocument();
    expect(within(again).getByRole("button", { name: "Add custom role" })).toBeInTheDocument();
  });

  it("a typed position replaces the button with a field whose every change is the value", async () => {
    setWide(true);
    const user = userEvent.setup();
    const onChange = renderPicker({ initial: "Design > Product & Visual Design > UX Designer" });
    await user.click(trigger());
    await user.click(within(await menu()).getByRole("button", { name: "Add custom role" }));
    expect(onChange).toHaveBeenLastCalledWith("");
    expect(screen.queryByRole("dialog")).toBeNull();
    const field = screen.getByPlaceholderText("Enter position name");
    await user.type(field, "Chief Tea Officer");
    expect(value()).toBe("Chief Tea Officer");
    // Choosing from the taxonomy again leaves the typed mode.
    await user.click(screen.getByRole("button", { name: "Select Job Category" }));
    const m = await menu();
    await user.click(within(m).getByRole("button", { name: "Product" }));
    await user.click(within(m).getByRole("button", { name: "Program Manager" }));
    expect(value()).toBe("Product > Product Management > Program Manager");
    expect(screen.queryByPlaceholderText("Enter position name")).toBeNull();
  });

  it("shows the value it was given until the user chooses; clear empties it", async () => {
    setWide(true);
    const user = userEvent.setup();
    renderPicker({ initial: "Staff Wizard", placeholder: "Pick one" });
    expect(trigger()).toHaveTextContent("Staff Wizard");
    await user.click(screen.getByRole("button", { name: "Clear" }));
    expect(value()).toBe("");
    expect(trigger()).toHaveTextContent("Pick one");
  });

  it("narrow menu drills down categories → groups → positions, with Back at each level", async () => {
    setWide(false);
    const user = userEvent.setup();
    renderPicker();
    await user.click(trigger());
    const m = await menu();
    await user.click(within(m).getByRole("button", { name: "Software Engineering" }));
    expect(within(m).getByRole("button", { name: "Add custom role" })).toBeInTheDocument();
    await user.click(within(m).getByRole("button", { name: "QA & Testing" }));
    await user.click(within(m).getByRole("button", { name: "Back" }));
    await user.click(within(m).getByRole("button", { name: "Frontend & Mobile Engineering" }));
    await user.click(within(m).getByRole("button", { name: "iOS Engineer" }));
    // Back from the language step returns to the positions.
    await user.click(within(m).getByRole("button", { name: "Back" }));
    await user.click(within(m).getByRole("button", { name: "iOS Engineer" }));
    await user.type(within(m).getByRole("searchbox", { name: "Search programming languages..." }), "zig");
    expect(within(m).getByText("No matching programming languages found")).toBeInTheDocument();
    await user.clear(within(m).getByRole("searchbox"));
    await user.click(within(m).getByRole("button", { name: "Swift" }));
    expect(value()).toBe("Software Engineering > Frontend & Mobile Engineering > iOS Engineer | Swift");
  });
});
