import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { Collapsible, CollapsibleContent, CollapsibleTrigger } from ".";

afterEach(cleanup);

function parts() {
  const trigger = screen.getByRole("button", { name: "Group" });
  const content = document.getElementById(trigger.getAttribute("aria-controls")!)!;
  return { trigger, content, root: trigger.closest("[data-slot=collapsible]")! };
}

function expectOpen(open: boolean) {
  const { trigger, content, root } = parts();
  const state = open ? "open" : "closed";
  expect(trigger).toHaveAttribute("aria-expanded", String(open));
  for (const element of [trigger, content, root]) expect(element).toHaveAttribute("data-state", state);
  expect(content.hidden).toBe(!open);
  // Closed content renders nothing inside.
  if (open) expect(screen.getByText("Item")).toBeVisible();
  else expect(screen.queryByText("Item")).toBeNull();
}

const items = (
  <>
    <CollapsibleTrigger>Group</CollapsibleTrigger>
    <CollapsibleContent>
      <p>Item</p>
    </CollapsibleContent>
  </>
);

describe("Collapsible", () => {
  it.each([
    ["closed", false],
    ["open", true],
  ])("starts %s as defaultOpen says and toggles on each click of its trigger", (_name, defaultOpen) => {
    const onOpenChange = vi.fn();
    render(
      <Collapsible defaultOpen={defaultOpen} onOpenChange={onOpenChange}>
        {items}
      </Collapsible>,
    );
    expectOpen(defaultOpen);
    fireEvent.click(parts().trigger);
    expectOpen(!defaultOpen);
    expect(onOpenChange).toHaveBeenLastCalledWith(!defaultOpen);
    fireEvent.click(parts().trigger);
    expectOpen(defaultOpen);
    expect(onOpenChange).toHaveBeenLastCalledWith(defaultOpen);
  });

  it("follows its owner's open state and only asks for a change", () => {
    const asked: boolean[] = [];
    function Owner() {
      const [open, setOpen] = useState(false);
      return (
        <>
          <Collapsible open={open} onOpenChange={(next) => asked.push(next)}>
            {items}
          </Collapsible>
          <button type="button" onClick={() => setOpen(!open)}>
            Owner
          </button>
        </>
      );
    }
    render(<Owner />);
    fireEvent.click(parts().trigger);
    expect(asked).toEqual([true]);
    expectOpen(false);
    fireEvent.click(screen.getByRole("button", { name: "Owner" }));
    expectOpen(true);
  });

  it("keeps its state when the trigger's own click handler prevents the default, and when disabled", () => {
    const { unmount } = render(
      <Collapsible>
        <CollapsibleTrigger onClick={(event) => event.preventDefault()}>Group</CollapsibleTrigger>
        <CollapsibleContent>
          <p>Item</p>
        </CollapsibleContent>
      </Collapsible>,
    );
    fireEvent.click(parts().trigger);
    expectOpen(false);
    unmount();

    render(<Collapsible disabled>{items}</Collapsible>);
    const { trigger, root } = parts();
    expect(trigger).toBeDisabled();
    expect(root).toHaveAttribute("data-disabled");
    fireEvent.click(trigger);
    expectOpen(false);
  });

  it("gives its attributes and its click to its child with asChild", () => {
    render(
      <Collapsible>
        <CollapsibleTrigger asChild>
          <a href="#group">Group</a>
        </CollapsibleTrigger>
        <CollapsibleContent>
          <p>Item</p>
        </CollapsibleContent>
      </Collapsible>,
    );
    const link = screen.getByText("Group");
    expect(link.tagName).toBe("A");
    expect(link).toHaveAttribute("aria-expanded", "false");
    fireEvent.click(link);
    expect(link).toHaveAttribute("aria-expanded", "true");
    expect(screen.getByText("Item")).toBeVisible();
  });

  it("gives each content its own id", () => {
    render(
      <>
        <Collapsible>
          <CollapsibleTrigger>First</CollapsibleTrigger>
          <CollapsibleContent />
        </Collapsible>
        <Collapsible>
          <CollapsibleTrigger>Second</CollapsibleTrigger>
          <CollapsibleContent />
        </Collapsible>
      </>,
    );
    const [first, second] = screen.getAllByRole("button").map((button) => button.getAttribute("aria-controls"));
    expect(first).toBeTruthy();
    expect(first).not.toBe(second);
  });
});
