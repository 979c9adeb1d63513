import { Plus } from "lucide-react";
import type { ReactNode } from "react";
import { Button, PageHeader, SearchInput, type SearchFieldProps } from "@/components/ui";

export interface ListPageHeaderProps {
  icon: ReactNode;
  title: string;
  description: string;
  /** The create button's label, and what it does. */
  createLabel: string;
  onCreate(): void;
  /** The list's search box, when the list is searched: the field of its `useDebouncedSearch`, and its label. */
  search?: { field: SearchFieldProps; label: string };
  /** Further controls beside the search box (a sort order …). */
  children?: ReactNode;
}

/** The head of a list page: title with a create button, and the list's search row below it. */
export function ListPageHeader({ icon, title, description, createLabel, onCreate, search, children }: ListPageHeaderProps) {
  return (
    <>
      <PageHeader
        icon={icon}
        title={title}
        description={description}
        action={
          <Button onClick={onCreate}>
            <Plus />
            {createLabel}
          </Button>
        }
      />
      {search && (
        <div data-slot="list-search" className="flex flex-col gap-2 sm:flex-row">
          <SearchInput className="flex-1" {...search.field} placeholder={search.label} aria-label={search.label} />
          {children}
        </div>
      )}
    </>
  );
}
