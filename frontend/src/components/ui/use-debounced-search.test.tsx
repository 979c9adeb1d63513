import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { SearchInput, useDebouncedSearch, type DebouncedSearchOptions } from ".";

beforeEach(() => void vi.useFakeTimers());
afterEach(() => void vi.useRealTimers());

/** A search box and what the list would be searched with. */
function SearchedList(props: DebouncedSearchOptions) {
  const search = useDebouncedSearch(props);
  return (
    <>
      <SearchInput aria-label="Search" {...search.fieldProps} />
      <output data-testid="keyword">{search.keyword}</output>
      <button type="button" onClick={search.clear}>
        Clear
      </button>
    </>
  );
}

const field = () => screen.getByRole("searchbox", { name: "Search" });
const keyword = () => screen.getByTestId("keyword").textContent;
const type = (value: string) => fireEvent.change(field(), { target: { value } });
const wait = (ms: number) => act(() => void vi.advanceTimersByTime(ms));

describe("useDebouncedSearch", () => {
  it("without a delay the trimmed text is the keyword in the same render", () => {
    render(<SearchedList />);
    type("  kafka ");
    expect(keyword()).toBe("kafka");
    expect(field()).toHaveValue("  kafka ");
  });

  it("with a delay the keyword follows once the typing has paused that long; each change starts the wait again", () => {
    render(<SearchedList delayMs={300} />);
    type("ka");
    wait(299);
    type("kafka ");
    wait(299);
    expect(keyword()).toBe("");
    wait(1);
    expect(keyword()).toBe("kafka");
  });

  it("waiting for compositions, nothing is taken while one is open; its end takes the text after the delay", () => {
    render(<SearchedList delayMs={500} waitForComposition />);
    fireEvent.compositionStart(field());
    type("ka");
    wait(1000);
    expect(keyword()).toBe("");
    fireEvent.compositionEnd(field(), { target: { value: "卡夫卡" } });
    wait(499);
    expect(keyword()).toBe("");
    wait(1);
    expect(keyword()).toBe("卡夫卡");
  });

  it("clear empties the field and the keyword at once, before any delay", () => {
    render(<SearchedList delayMs={300} />);
    type("acme");
    wait(300);
    expect(keyword()).toBe("acme");
    fireEvent.click(screen.getByRole("button", { name: "Clear" }));
    expect(field()).toHaveValue("");
    expect(keyword()).toBe("");
  });
});
