import { render } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { memoWhileClosed } from "./memo-while-closed";

describe("memoWhileClosed", () => {
  it("skips the renders of a dialog that stays closed, renders it on opening with the props of then and at its closing", () => {
    const seen: string[] = [];
    const Dialog = memoWhileClosed(function Dialog({ open, title }: { open: boolean; title: string }) {
      seen.push(`${open ? "open" : "closed"}:${title}`);
      return open ? <p>{title}</p> : null;
    });
    const page = render(<Dialog open={false} title="a" />);
    page.rerender(<Dialog open={false} title="b" />);
    page.rerender(<Dialog open={false} title="c" />);
    page.rerender(<Dialog open title="d" />);
    expect(page.container.textContent).toBe("d");
    page.rerender(<Dialog open title="e" />);
    page.rerender(<Dialog open={false} title="f" />);
    page.rerender(<Dialog open={false} title="g" />);
    expect(seen).toEqual(["closed:a", "open:d", "open:e", "closed:f"]);
  });
});
