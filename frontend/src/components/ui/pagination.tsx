import { ChevronLeftIcon, ChevronRightIcon } from "lucide-react";
import type { ComponentProps } from "react";
import { buttonVariants } from "./button";
import { mergeClassNames } from "./merge-class-names";

export type PaginationItem = number | "start-gap" | "end-gap";

/**
 * The pages to show for `page` of `pageCount` (both counted from 1): the
 * first and last `boundaryCount` pages, `siblingCount` pages on each side of
 * the current one, and a gap wherever pages are left out (a gap never
 * stands for a single page: that page is shown instead).
 */
export function paginationItems(page: number, pageCount: number, boundaryCount = 3, siblingCount = 1): PaginationItem[] {
  if (pageCount <= 0) return [];
  const range = (from: number, to: number) => (to < from ? [] : Array.from({ length: to - from + 1 }, (_, i) => from + i));
  const current = Math.min(Math.max(1, page), pageCount);
  const startPages = range(1, Math.min(boundaryCount, pageCount));
  const endPages = range(Math.max(pageCount - boundaryCount + 1, boundaryCount + 1), pageCount);
  const siblingsStart = Math.max(Math.min(current - siblingCount, pageCount - boundaryCount - siblingCount * 2 - 1), boundaryCount + 2);
  const siblingsEnd = Math.min(
    Math.max(current + siblingCount, boundaryCount + siblingCount * 2 + 2),
    endPages.length > 0 ? endPages[0]! - 2 : pageCount - 1,
  );
  const items: PaginationItem[] = [...startPages];
  if (siblingsStart > boundaryCount + 2) items.push("start-gap");
  else if (boundaryCount + 1 < pageCount - boundaryCount) items.push(boundaryCount + 1);
  items.push(...range(siblingsStart, siblingsEnd));
  if (siblingsEnd < pageCount - boundaryCount - 1) items.push("end-gap");
  else if (pageCount - boundaryCount > boundaryCount) items.push(pageCount - boundaryCount);
  items.push(...endPages);
  return items;
}

// Building blocks

function PaginationRoot({ className, ...props }: ComponentProps<"nav">) {
  return <nav role="navigation" aria-label="pagination" data-slot="pagination" className={mergeClassNames("mx-auto flex w-full justify-center", className)} {...props} />;
}

function PaginationContent({ className, ...props }: ComponentProps<"ul">) {
  return <ul data-slot="pagination-content" className={mergeClassNames("flex flex-row flex-wrap items-center gap-1", className)} {...props} />;
}

function PaginationListItem(props: ComponentProps<"li">) {
  return <li data-slot="pagination-item" {...props} />;
}

const pageButtonClass = "size-11 md:size-8";

function PaginationButton({ isActive = false, className, ...props }: ComponentProps<"button"> & { isActive?: boolean }) {
  return (
    <button
      type="button"
      aria-current={isActive ? "page" : undefined}
      data-slot="pagination-link"
      data-active={isActive}
      className={mergeClassNames(buttonVariants({ variant: isActive ? "outline" : "ghost", size: "icon" }), pageButtonClass, className)}
      {...props}
    />
  );
}

function PaginationGap({ className, ...props }: ComponentProps<"span">) {
  return (
    <span aria-hidden="true" data-slot="pagination-ellipsis" className={mergeClassNames("flex items-center justify-center", pageButtonClass, className)} {...props}>
      ...
    </span>
  );
}

// The page buttons of a list

export interface PaginationProps {
  page: number;
  pageCount: number;
  onPageChange: (page: number) => void;
  className?: string;
  /** Accessible names of the previous and next buttons. */
  previousLabel?: string;
  nextLabel?: string;
}

/**
 * Page buttons: 3 pages at each edge, 1 sibling on each side of the current
 * page, gaps shown as "..."; previous and next are icon buttons; the current
 * page has the outline style, the others the ghost style.
 */
export function Pagination({ page, pageCount, onPageChange, className, previousLabel = "Previous page", nextLabel = "Next page" }: PaginationProps) {
  if (pageCount <= 1) return null;
  return (
    <PaginationRoot className={className}>
      <PaginationContent>
        <PaginationListItem>
          <PaginationButton aria-label={previousLabel} disabled={page <= 1} onClick={() => onPageChange(page - 1)}>
            <ChevronLeftIcon />
          </PaginationButton>
        </PaginationListItem>
        {paginationItems(page, pageCount).map((item) => (
          <PaginationListItem key={item}>
            {typeof item === "number" ? (
              <PaginationButton isActive={item === page} onClick={() => item !== page && onPageChange(item)}>
                {item}
              </PaginationButton>
            ) : (
              <PaginationGap />
            )}
          </PaginationListItem>
        ))}
        <PaginationListItem>
          <PaginationButton aria-label={nextLabel} disabled={page >= pageCount} onClick={() => onPageChange(page + 1)}>
            <ChevronRightIcon />
          </PaginationButton>
        </PaginationListItem>
      </PaginationContent>
    </PaginationRoot>
  );
}
