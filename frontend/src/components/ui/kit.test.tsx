import { act, cleanup, fireEvent, render, renderHook, screen, within } from "@testing-library/react";
import { useForm } from "react-hook-form";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeHost } from "@/native/testing/fake-host";
import {
  Breadcrumb,
  BreadcrumbItem,
  BreadcrumbList,
  BreadcrumbPage,
  BreadcrumbSeparator,
  Button,
  Dialog,
  DialogContent,
  DialogTitle,
  Form,
  FormControl,
  FormDescription,
  FormField,
  FormItem,
  FormLabel,
  FormMessage,
  Input,
  PageHeader,
  Pagination,
  paginationItems,
  Progress,
  Slider,
  useFormField,
  useMediaQuery,
} from ".";

afterEach(() => {
  cleanup(); // unmount before the slot goes away
  vi.restoreAllMocks();
  window.history.replaceState(null, "", "/");
  document.getElementById("mobile-shell-header-action-slot")?.remove();
});

/** A matchMedia whose answer the test controls. */
function mediaMatches(matches: boolean) {
  const listeners = new Set<() => void>();
  const list = {
    matches,
    media: "",
    addEventListener: (_: string, l: () => void) => listeners.add(l),
    removeEventListener: (_: string, l: () => void) => listeners.delete(l),
  };
  vi.spyOn(window, "matchMedia").mockImplementation((query) => Object.assign(list, { media: query }) as unknown as MediaQueryList);
  return {
    set(next: boolean) {
      list.matches = next;
      listeners.forEach((l) => l());
    },
  };
}

describe("class names", () => {
  it("lets a caller's className win over the component's own classes", () => {
    render(<Button className="h-20">x</Button>);
    expect(screen.getByRole("button").className).toContain("h-20");
    expect(screen.getByRole("button").className).not.toMatch(/(^|\s)h-11(\s|$)/);
  });
});

describe("Button", () => {
  it("renders its single child with the button's classes when asChild", () => {
    render(
      <Button asChild variant="outline">
        <a href="/help/">help</a>
      </Button>,
    );
    const link = screen.getByRole("link", { name: "help" });
    expect(link.tagName).toBe("A");
    expect(screen.queryByRole("button")).toBeNull();
    const { container } = render(<Button variant="outline">plain</Button>);
    expect(link.className).toBe(container.querySelector("button")!.className);
  });
});

describe("Slider", () => {
  const cases: { name: string; props: Parameters<typeof Slider>[0]; thumbs: number[] }[] = [
    { name: "only min and max: two thumbs at the ends", props: { min: 10, max: 100 }, thumbs: [10, 100] },
    { name: "nothing given: 0 and 100", props: {}, thumbs: [0, 100] },
    { name: "one default value", props: { defaultValue: [40] }, thumbs: [40] },
    { name: "controlled values", props: { value: [20, 30, 90], onValueChange: () => {} }, thumbs: [20, 30, 90] },
  ];
  for (const c of cases) {
    it(c.name, () => {
      render(<Slider {...c.props} />);
      expect(screen.getAllByRole("slider").map((thumb) => Number(thumb.getAttribute("aria-valuenow")))).toEqual(c.thumbs);
    });
  }
});

describe("Dialog", () => {
  it("has a close button with the screen-reader text Close, unless hidden", () => {
    const { rerender } = render(
      <Dialog open>
        <DialogContent aria-describedby={undefined}>
          <DialogTitle>t</DialogTitle>
        </DialogContent>
      </Dialog>,
    );
    expect(screen.getByRole("button", { name: "Close" })).toBeInTheDocument();
    rerender(
      <Dialog open>
        <DialogContent aria-describedby={undefined} hideCloseButton>
          <DialogTitle>t</DialogTitle>
        </DialogContent>
      </Dialog>,
    );
    expect(screen.queryByRole("button", { name: "Close" })).toBeNull();
  });
});

describe("Progress", () => {
  const cases: [number | undefined, string][] = [
    [60, "translateX(-40%)"],
    [undefined, "translateX(-100%)"],
    [100, "translateX(-0%)"],
  ];
  for (const [value, transform] of cases) {
    it(`value ${value} fills ${transform}`, () => {
      render(<Progress value={value} />);
      const bar = screen.getByRole("progressbar");
      expect(bar.querySelector<HTMLElement>("[data-slot=progress-indicator]")!.style.transform).toBe(transform);
    });
  }
});

describe("Breadcrumb", () => {
  it("is a navigation landmark whose current page is a disabled link", () => {
    render(
      <Breadcrumb>
        <BreadcrumbList>
          <BreadcrumbItem>Home</BreadcrumbItem>
          <BreadcrumbSeparator />
          <BreadcrumbItem>
            <BreadcrumbPage>Resumes</BreadcrumbPage>
          </BreadcrumbItem>
        </BreadcrumbList>
      </Breadcrumb>,
    );
    const nav = screen.getByRole("navigation", { name: "breadcrumb" });
    const current = within(nav).getByRole("link", { name: "Resumes" });
    expect(current).toHaveAttribute("aria-current", "page");
    expect(current).toHaveAttribute("aria-disabled", "true");
    expect(nav.querySelector("svg")).not.toBeNull();
  });
});

describe("paginationItems", () => {
  const cases: [number, number, (number | string)[]][] = [
    [1, 0, []],
    [1, 1, [1]],
    [4, 7, [1, 2, 3, 4, 5, 6, 7]],
    // Always the same number of slots once the pages do not all fit.
    [1, 20, [1, 2, 3, 4, 5, 6, 7, "end-gap", 18, 19, 20]],
    [10, 20, [1, 2, 3, "start-gap", 9, 10, 11, "end-gap", 18, 19, 20]],
    [20, 20, [1, 2, 3, "start-gap", 14, 15, 16, 17, 18, 19, 20]],
    [5, 10, [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]],
    [6, 11, [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]],
    [6, 12, [1, 2, 3, 4, 5, 6, 7, "end-gap", 10, 11, 12]],
    [7, 12, [1, 2, 3, "start-gap", 6, 7, 8, 9, 10, 11, 12]],
    [7, 14, [1, 2, 3, "start-gap", 6, 7, 8, "end-gap", 12, 13, 14]],
  ];
  for (const [page, count, items] of cases) {
    it(`page ${page} of ${count}`, () => expect(paginationItems(page, count)).toEqual(items));
  }
});

describe("Pagination", () => {
  it("marks the current page, shows gaps and moves with previous and next", () => {
    const onPageChange = vi.fn();
    render(<Pagination page={10} pageCount={20} onPageChange={onPageChange} />);
    const current = screen.getByRole("button", { name: "10" });
    expect(current).toHaveAttribute("aria-current", "page");
    expect(screen.getByRole("button", { name: "9" })).not.toHaveAttribute("aria-current");
    expect(screen.getAllByText("...")).toHaveLength(2);
    fireEvent.click(screen.getByRole("button", { name: "Next page" }));
    fireEvent.click(screen.getByRole("button", { name: "Previous page" }));
    fireEvent.click(screen.getByRole("button", { name: "18" }));
    expect(onPageChange.mock.calls).toEqual([[11], [9], [18]]);
  });

  it("disables previous on the first page and next on the last", () => {
    const { rerender } = render(<Pagination page={1} pageCount={3} onPageChange={() => {}} />);
    expect(screen.getByRole("button", { name: "Previous page" })).toBeDisabled();
    rerender(<Pagination page={3} pageCount={3} onPageChange={() => {}} />);
    expect(screen.getByRole("button", { name: "Next page" })).toBeDisabled();
  });
});

describe("Form", () => {
  function NameForm() {
    const form = useForm<{ name: string }>({ defaultValues: { name: "" } });
    return (
      <Form {...form}>
        <form onSubmit={form.handleSubmit(() => {})}>
          <FormField
            control={form.control}
            name="name"
            rules={{ required: "Resume name cannot be empty" }}
            render={({ field }) => (
              <FormItem>
                <FormLabel>Name</FormLabel>
                <FormControl>
                  <Input {...field} />
                </FormControl>
                <FormDescription>Shown in the list</FormDescription>
                <FormMessage>hint</FormMessage>
              </FormItem>
            )}
          />
          <button type="submit">submit</button>
        </form>
      </Form>
    );
  }

  it("links label, control, description and message, and reports the error", async () => {
    render(<NameForm />);
    const input = screen.getByLabelText("Name");
    const description = screen.getByText("Shown in the list");
    expect(input).toHaveAttribute("aria-describedby", description.id);
    expect(input).toHaveAttribute("aria-invalid", "false");
    expect(screen.getByText("hint")).toBeInTheDocument();

    await act(async () => fireEvent.click(screen.getByRole("button", { name: "submit" })));
    const message = screen.getByText("Resume name cannot be empty");
    expect(input).toHaveAttribute("aria-invalid", "true");
    expect(input).toHaveAttribute("aria-describedby", `${description.id} ${message.id}`);
    expect(screen.queryByText("hint")).toBeNull();
    expect(screen.getByText("Name")).toHaveAttribute("data-error", "true");
  });

  it("refuses the field hook outside a field", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    function Outside() {
      const form = useForm();
      return (
        <Form {...form}>
          <Probe />
        </Form>
      );
    }
    function Probe() {
      useFormField();
      return null;
    }
    expect(() => render(<Outside />)).toThrow("useFormField should be used within <FormField>");
  });
});

describe("useMediaQuery", () => {
  it("is false at first, then follows the query", () => {
    const media = mediaMatches(true);
    const seen: boolean[] = [];
    const { result } = renderHook(() => {
      const value = useMediaQuery("(max-width: 767px)");
      seen.push(value);
      return value;
    });
    expect(seen[0]).toBe(false);
    expect(result.current).toBe(true);
    act(() => media.set(false));
    expect(result.current).toBe(false);
  });
});

describe("PageHeader", () => {
  function withSlot() {
    const slot = document.createElement("div");
    slot.id = "mobile-shell-header-action-slot";
    document.body.append(slot);
    return slot;
  }

  it("in a browser on a page with the mobile back header, moves its action to the mobile header on narrow screens", () => {
    mediaMatches(true);
    window.history.replaceState(null, "", "/resume");
    const slot = withSlot();
    render(<PageHeader title="Resumes" action={<button>New</button>} />);
    expect(within(slot).getByRole("button", { name: "New" })).toBeInTheDocument();
    expect(screen.getAllByRole("button", { name: "New" })).toHaveLength(1);
    expect(screen.getByRole("banner").className).toContain("hidden");
  });

  it("keeps the action in the header on the home page and inside the desktop host", () => {
    mediaMatches(true);
    const slot = withSlot();
    window.history.replaceState(null, "", "/home");
    const { unmount } = render(<PageHeader title="Home" action={<button>New</button>} />);
    expect(within(screen.getByRole("banner")).getByRole("button", { name: "New" })).toBeInTheDocument();
    expect(slot).toBeEmptyDOMElement();
    unmount();

    installFakeHost();
    window.history.replaceState(null, "", "/resume");
    render(<PageHeader title="Resumes" action={<button>New</button>} />);
    expect(within(screen.getByRole("banner")).getByRole("button", { name: "New" })).toBeInTheDocument();
    expect(screen.getByRole("banner").className).not.toContain("hidden");
    expect(slot).toBeEmptyDOMElement();
  });
});
