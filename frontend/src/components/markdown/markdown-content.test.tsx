import { act, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { MarkdownContent } from "./markdown-content";
import { isAllowedMarkdownImage } from "./markdown-policy";
import { isFormulaWithinBounds, maxFormulaNesting, maxFormulaLength } from "./bounded-math";
import { installFakeHost } from "@/native/testing/fake-host";
import { openExternalLink, safeExternalUrl } from "./external-link";

// A renderer failure on demand: the formula plugin throws for texts holding the marker.
vi.mock("rehype-katex", async (importOriginal) => {
  const real = (await importOriginal()) as { default: (options: unknown) => (tree: unknown, file: { value: unknown }) => unknown };
  return {
    default: (options: unknown) => {
      const transform = real.default(options);
      return (tree: unknown, file: { value: unknown }) => {
        if (String(file.value).includes("RENDER-FAILS")) throw new Error("renderer failed");
        return transform(tree, file);
      };
    },
  };
});

afterEach(() => vi.useRealTimers());

const answer = [
  "## Hash maps",
  "",
  "- [x] constant-time lookups",
  "- [ ] ordered keys",
  "",
  "| Operation | Cost |",
  "| --- | --- |",
  "| get | $O(1)$ |",
  "",
  "```python",
  "def get(table, key):",
  "    return table[hash(key) % len(table)]",
  "```",
  "",
  "$$",
  "\\frac{n}{m}",
  "$$",
  "",
  "Raw <b>bold</b> and <script>alert(1)</script> stay text. ~~old~~ www.example.com",
].join("\n");

describe("MarkdownContent", () => {
  it("renders headings, task lists, tables, highlighted code, formulae and autolinks; raw HTML stays text", () => {
    const { container } = render(<MarkdownContent content={answer} />);
    expect(screen.getByRole("heading", { level: 2, name: "Hash maps" })).toBeInTheDocument();
    const boxes = container.querySelectorAll<HTMLInputElement>('input[type="checkbox"]');
    expect([...boxes].map((box) => [box.checked, box.disabled])).toEqual([
      [true, true],
      [false, true],
    ]);
    expect(container.querySelector("table th")?.textContent).toBe("Operation");
    expect(container.querySelector("table td .katex")).not.toBeNull();
    expect(container.querySelector("pre code.hljs.language-python .hljs-keyword")?.textContent).toBe("def");
    expect(container.querySelector(".katex-display")).not.toBeNull();
    expect(container.querySelector("del")?.textContent).toBe("old");
    expect(container.querySelector('a[href="http://www.example.com/"]')).not.toBeNull();
    expect(container.querySelector("b, script")).toBeNull();
    expect(container.textContent).toContain("<b>bold</b>");
    expect(container.querySelector("pre")?.closest("div")?.querySelector("button")).not.toBeNull();
  });

  it("with the plain rules renders headings, lists, emphasis and code, but no tables, formulae, highlighting or raw HTML", () => {
    const { container } = render(<MarkdownContent content={answer} rules="plain" />);
    expect(screen.getByRole("heading", { level: 2, name: "Hash maps" })).toBeInTheDocument();
    expect(container.querySelectorAll("ul li").length).toBe(2);
    expect(container.querySelector("table, .katex, .hljs, del, input, b, script")).toBeNull();
    expect(container.querySelector("pre code")?.textContent).toContain("def get(table, key):");
    expect(container.textContent).toContain("| Operation | Cost |");
    expect(container.textContent).toContain("\\frac{n}{m}");
    expect(container.textContent).toContain("<b>bold</b>");
  });

  it("leaves a fence in an unknown language unhighlighted and does not guess languages", () => {
    const { container } = render(<MarkdownContent content={"```klingon\nqapla'\n```\n\n```\nint x = 1;\n```"} />);
    expect(container.querySelectorAll(".hljs-keyword, .hljs-string, .hljs-number")).toHaveLength(0);
    expect(container.textContent).toContain("qapla'");
  });

  it("opens only web links and shows other links as plain text", () => {
    const content = "[web](https://a.example/x) [plain](http://b.example) [js](javascript:alert(1)) [mail](mailto:a@b.c) [file](file:///etc/passwd) [rel](/relative) [data](data:text/html,hi)";
    const { container } = render(<MarkdownContent content={content} />);
    const links = [...container.querySelectorAll("a")];
    expect(links.map((a) => a.getAttribute("href"))).toEqual(["https://a.example/x", "http://b.example/"]);
    for (const link of links) {
      expect(link.getAttribute("target")).toBe("_blank");
      expect(link.getAttribute("rel")).toContain("noreferrer");
    }
    for (const text of ["js", "mail", "file", "rel", "data"]) expect(screen.getByText(text).tagName).toBe("SPAN");
  });

  it("opens a clicked web link outside the window", () => {
    const open = vi.spyOn(window, "open").mockReturnValue(null);
    render(<MarkdownContent content="[web](https://a.example/x)" />);
    act(() => screen.getByText("web").click());
    expect(open).toHaveBeenCalledWith("https://a.example/x", "_blank", "noopener,noreferrer");
  });

  it("inside the desktop host opens links through the host's opener, and a new window when that fails", async () => {
    const host = installFakeHost();
    const open = vi.spyOn(window, "open").mockReturnValue(null);
    vi.spyOn(console, "warn").mockImplementation(() => {});
    host.handle("opener.open_url", () => null);
    render(<MarkdownContent content="[web](https://a.example/x)" />);
    act(() => screen.getByText("web").click());
    expect(host.calls.filter((c) => c.command === "opener.open_url")).toEqual([{ command: "opener.open_url", args: { url: "https://a.example/x" } }]);
    expect(open).not.toHaveBeenCalled();
    host.handle("opener.open_url", () => {
      throw "no browser";
    });
    expect(openExternalLink("https://b.example")).toBe(true);
    await vi.waitFor(() => expect(open).toHaveBeenCalledWith("https://b.example/", "_blank", "noopener,noreferrer"));
    expect(openExternalLink("javascript:alert(1)")).toBe(false);
    host.uninstall();
  });

  it("loads images only from https addresses of the service's static and storage origins", () => {
    vi.stubEnv("VITE_STORAGE_BASE_URL", "https://storage.example, https://cdn.example");
    const { container } = render(
      <MarkdownContent
        content={
          "![ok](https://storage.example/a.png) ![cdn](https://cdn.example/b.png) ![plain](http://storage.example/a.png) ![foreign](https://evil.example/t.png) ![js](javascript:alert(1)) ![rel](/a.png)"
        }
      />,
    );
    expect([...container.querySelectorAll("img")].map((img) => img.getAttribute("src"))).toEqual(["https://storage.example/a.png", "https://cdn.example/b.png"]);
    expect(container.textContent).toContain("foreign");
    expect(isAllowedMarkdownImage("https://storage.example/x", new Set(["https://storage.example"]))).toBe(true);
    expect(isAllowedMarkdownImage("https://storage.example.evil/x", new Set(["https://storage.example"]))).toBe(false);
    expect(safeExternalUrl("  https://a.example  ")).toBe("https://a.example/");
    expect(safeExternalUrl("http:a.example")).toBeNull();
  });

  it("runs formulae without trusted commands and within limits", () => {
    const { container } = render(<MarkdownContent content={"$\\href{javascript:alert(1)}{x}$ and $\\rule{500em}{500em}$ and $\\def\\a{\\a\\a}\\a$"} />);
    expect(container.querySelector('a[href^="javascript"]')).toBeNull();
    const rule = container.querySelector<HTMLElement>(".rule");
    expect(rule === null || !/500em/.test(rule.getAttribute("style") ?? "")).toBe(true);
    expect(container.querySelector(".katex-error")).not.toBeNull();
  });

  it("shows a formula beyond the length or nesting bound as code and renders the rest", () => {
    const deep = (levels: number) => "\\frac{1}{".repeat(levels) + "x" + "}".repeat(levels);
    const text = ["Before $a^2$.", "", "$$", deep(400), "$$", "", `Inline $${deep(maxFormulaNesting + 1)}$ and $${deep(maxFormulaNesting - 1)}$.`, "", "After **bold**."].join("\n");
    const { container } = render(<MarkdownContent content={text} />);
    const codes = [...container.querySelectorAll("code")].map((code) => code.textContent?.trim());
    expect(codes).toEqual([deep(400), deep(maxFormulaNesting + 1)]);
    // The short formula and the one just within the bound are typeset.
    expect(container.querySelectorAll(".katex")).toHaveLength(2);
    expect(container.querySelector("strong")?.textContent).toBe("bold");
  });

  it.each([
    ["x^2", true],
    ["{".repeat(16) + "}".repeat(16), true],
    ["{".repeat(17) + "}".repeat(17), false],
    ["\\left(".repeat(17) + "x" + "\\right)".repeat(17), false],
    ["\\begin{a}".repeat(17) + "\\end{a}".repeat(17), false],
    ["\\{".repeat(40) + "x", true],
    ["}".repeat(40) + "{x}", true],
    ["a".repeat(maxFormulaLength), true],
    ["a".repeat(maxFormulaLength + 1), false],
  ])("bounds formula %#", (tex, within) => {
    expect(isFormulaWithinBounds(tex)).toBe(within);
  });

  it("closes an open fence and formula while streaming, and renders the finished text as it is", () => {
    const { container } = render(<MarkdownContent content={"Intro\n\n````ts\nconst a = 1;\n\n```\nstill code"} streaming />);
    expect(container.querySelectorAll("pre")).toHaveLength(1);
    expect(container.querySelector("pre")?.textContent).toContain("still code");
    expect(container.querySelector("pre")?.textContent).toContain("```");
    const formula = render(<MarkdownContent content={"Sum:\n\n$$\nx^2 +"} streaming />);
    expect(formula.container.querySelector(".katex-display")).not.toBeNull();
    expect(formula.container.textContent).not.toContain("$$");
  });

  it("re-renders a streaming text at most every 80 ms and at once when the stream stops", () => {
    vi.useFakeTimers();
    const { container, rerender } = render(<MarkdownContent content="a" streaming />);
    expect(container.textContent).toBe("a");
    act(() => vi.advanceTimersByTime(10));
    rerender(<MarkdownContent content="ab" streaming />);
    act(() => vi.advanceTimersByTime(30));
    rerender(<MarkdownContent content="abc" streaming />);
    expect(container.textContent).toBe("a");
    act(() => vi.advanceTimersByTime(30));
    expect(container.textContent).toBe("a");
    act(() => vi.advanceTimersByTime(20));
    expect(container.textContent).toBe("abc");
    rerender(<MarkdownContent content="abcd" streaming />);
    expect(container.textContent).toBe("abc");
    rerender(<MarkdownContent content="abcde" streaming={false} />);
    expect(container.textContent).toBe("abcde");
  });

  it("shows the text plainly when rendering fails, and renders the next text again", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const { container, rerender } = render(<MarkdownContent content={"# RENDER-FAILS\n\n**x**"} />);
    expect(container.querySelector(".markdown-fallback")?.textContent).toBe("# RENDER-FAILS\n\n**x**");
    rerender(<MarkdownContent content={"# Fine"} />);
    expect(container.querySelector(".markdown-fallback")).toBeNull();
    expect(screen.getByRole("heading", { name: "Fine" })).toBeInTheDocument();
  });

  it("keeps the plain text for the rest of an answer that failed to render, without trying each new piece again", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const answer = "Intro\n\n$x$ RENDER-FAILS";
    const { container, rerender } = render(<MarkdownContent content={answer} />);
    expect(container.querySelector(".markdown-fallback")?.textContent).toBe(answer);
    const failures = warn.mock.calls.length;
    for (const more of [" and", " more", " pieces"]) {
      rerender(<MarkdownContent content={`${answer}${more}`} />);
      expect(container.querySelector(".markdown-fallback")?.textContent).toBe(`${answer}${more}`);
    }
    expect(warn.mock.calls.length).toBe(failures);
    rerender(<MarkdownContent content={"Another *answer*"} />);
    expect(container.querySelector(".markdown-fallback")).toBeNull();
    expect(container.querySelector("em")?.textContent).toBe("answer");
  });

  it("fits wide tables into the column with fitWidth, and scrolls them otherwise; the font size applies", () => {
    const table = "| a | b |\n| --- | --- |\n| 1 | 2 |";
    const { container, rerender } = render(<MarkdownContent content={table} fitWidth fontSizePx={16} />);
    const root = container.firstElementChild as HTMLElement;
    expect(root.className).toContain("markdown-fit");
    expect(root.style.fontSize).toBe("16px");
    expect(container.querySelector("table")?.className).toContain("table-fixed");
    rerender(<MarkdownContent content={table} />);
    expect(container.querySelector("table")?.parentElement?.className).toContain("overflow-x-auto");
  });
});
