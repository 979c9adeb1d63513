import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { describe, expect, it } from "vitest";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuRadioGroup,
  DropdownMenuRadioItem,
  DropdownMenuTrigger,
  RadioGroup,
  RadioGroupItem,
  Tabs,
  TabsContent,
  TabsList,
  TabsTrigger,
} from ".";

// The kit's composite widgets and the keys their roles promise, each from a
// known focused element: where the focus goes, and what is chosen then.

function ThreeTabs() {
  const [value, setValue] = useState("one");
  return (
    <Tabs value={value} onValueChange={setValue}>
      <TabsList>
        {["one", "two", "three"].map((v) => (
          <TabsTrigger key={v} value={v}>
            {v}
          </TabsTrigger>
        ))}
      </TabsList>
      <TabsContent value={value}>panel {value}</TabsContent>
    </Tabs>
  );
}

function ThreeRadios() {
  const [value, setValue] = useState("one");
  return (
    <RadioGroup aria-label="Choice" value={value} onValueChange={setValue}>
      <RadioGroupItem value="one">one</RadioGroupItem>
      <RadioGroupItem value="two" disabled>
        two
      </RadioGroupItem>
      <RadioGroupItem value="three">three</RadioGroupItem>
      <RadioGroupItem value="four">four</RadioGroupItem>
    </RadioGroup>
  );
}

function DeviceMenu() {
  const [value, setValue] = useState("one");
  return (
    <DropdownMenu>
      <DropdownMenuTrigger>Devices</DropdownMenuTrigger>
      <DropdownMenuContent>
        <DropdownMenuRadioGroup value={value} onValueChange={setValue}>
          <DropdownMenuRadioItem value="one">one</DropdownMenuRadioItem>
          <DropdownMenuRadioItem value="two" disabled>
            two
          </DropdownMenuRadioItem>
          <DropdownMenuRadioItem value="three">three</DropdownMenuRadioItem>
        </DropdownMenuRadioGroup>
        <DropdownMenuItem>four</DropdownMenuItem>
      </DropdownMenuContent>
    </DropdownMenu>
  );
}

const selectedTab = () => screen.getAllByRole("tab").find((tab) => tab.getAttribute("aria-selected") === "true")?.textContent;
const checkedRadio = () => screen.getAllByRole("radio").find((radio) => radio.getAttribute("aria-checked") === "true")?.textContent;

async function openMenu(user: ReturnType<typeof userEvent.setup>) {
  screen.getByRole("button", { name: "Devices" }).focus();
  await user.keyboard("{Enter}");
  await waitFor(() => expect(document.activeElement).toHaveTextContent("one"));
}

/**
 * Each key held for a moment before its release, as a hand presses it: the
 * widgets move the focus a task after the key goes down, and a radio group
 * chooses what the focus reaches while an arrow key is down.
 */
const asPresses = (keys: string) => keys.replace(/\{(\w+)\}/g, "{$1>}{/$1}");

interface Case {
  widget: "tabs" | "radio group" | "menu";
  /** The entry focused before the keys. */
  from: string;
  keys: string;
  /** The focused entry after them (the menu's trigger once it closed). */
  focused: string;
  /** The chosen entry after them; for the menu, whether it is still open. */
  chosen?: string;
  open?: boolean;
}

const cases: Case[] = [
  { widget: "tabs", from: "one", keys: "{ArrowRight}", focused: "two", chosen: "two" },
  { widget: "tabs", from: "one", keys: "{ArrowLeft}", focused: "three", chosen: "three" },
  { widget: "tabs", from: "three", keys: "{ArrowRight}", focused: "one", chosen: "one" },
  { widget: "tabs", from: "two", keys: "{End}", focused: "three", chosen: "three" },
  { widget: "tabs", from: "three", keys: "{Home}", focused: "one", chosen: "one" },
  { widget: "radio group", from: "one", keys: "{ArrowDown}", focused: "three", chosen: "three" },
  { widget: "radio group", from: "one", keys: "{ArrowRight}{ArrowRight}", focused: "four", chosen: "four" },
  { widget: "radio group", from: "three", keys: "{ArrowUp}", focused: "one", chosen: "one" },
  { widget: "radio group", from: "one", keys: "{ArrowLeft}", focused: "four", chosen: "four" },
  { widget: "menu", from: "one", keys: "{ArrowDown}", focused: "three", open: true },
  { widget: "menu", from: "one", keys: "{ArrowDown}{ArrowDown}{ArrowUp}", focused: "three", open: true },
  { widget: "menu", from: "one", keys: "{End}", focused: "four", open: true },
  { widget: "menu", from: "one", keys: "{End}{Home}", focused: "one", open: true },
  { widget: "menu", from: "one", keys: "{Escape}", focused: "Devices", open: false },
];

describe("keys of the kit's widgets", () => {
  it.each(cases.map((c) => [`${c.widget}: ${c.keys} from "${c.from}"`, c] as const))("%s", async (_name, c) => {
    const user = userEvent.setup();
    if (c.widget === "tabs") {
      render(<ThreeTabs />);
      await user.click(screen.getByRole("tab", { name: c.from }));
    } else if (c.widget === "radio group") {
      render(<ThreeRadios />);
      await user.click(screen.getByRole("radio", { name: c.from }));
    } else {
      render(<DeviceMenu />);
      await openMenu(user);
    }
    expect(document.activeElement).toHaveTextContent(c.from);

    await user.keyboard(asPresses(c.keys));

    await waitFor(() => expect(document.activeElement).toHaveTextContent(c.focused));
    if (c.widget === "tabs") {
      expect(selectedTab()).toBe(c.chosen);
      expect(screen.getByRole("tabpanel")).toHaveTextContent(`panel ${c.chosen}`);
    } else if (c.widget === "radio group") {
      expect(checkedRadio()).toBe(c.chosen);
    } else if (c.open) {
      expect(screen.getByRole("menu")).toBeInTheDocument();
    } else {
      await waitFor(() => expect(screen.queryByRole("menu")).toBeNull());
      expect(screen.getByRole("button", { name: "Devices" })).toHaveAttribute("aria-expanded", "false");
    }
  });

  it("a radio group is one stop of the Tab key, at its chosen entry", async () => {
    const user = userEvent.setup();
    render(
      <>
        <button type="button">before</button>
        <ThreeRadios />
        <button type="button">after</button>
      </>,
    );
    await user.click(screen.getByRole("radio", { name: "three" }));
    screen.getByRole("button", { name: "before" }).focus();
    await user.tab();
    expect(document.activeElement).toHaveTextContent("three");
    await user.tab();
    expect(document.activeElement).toHaveTextContent("after");
  });

  it("a menu entry chosen with Enter is checked and closes the menu; a disabled entry is a disabled button", async () => {
    const user = userEvent.setup();
    render(<DeviceMenu />);
    await openMenu(user);
    expect(screen.getByRole("menuitemradio", { name: "two" })).toBeDisabled();
    await user.keyboard("{ArrowDown}{Enter}");
    await waitFor(() => expect(screen.queryByRole("menu")).toBeNull());
    await openMenu(user);
    expect(screen.getByRole("menuitemradio", { name: "three" })).toHaveAttribute("aria-checked", "true");
    expect(screen.getByRole("menuitemradio", { name: "one" })).toHaveAttribute("aria-checked", "false");
  });
});
