import { Search } from "lucide-react";
import type { ComponentProps } from "react";
import { Input } from "./input";
import { mergeClassNames } from "./merge-class-names";

/** A search box: the input with a magnifier inside it. `className` goes to the wrapper (its width in a row). */
export function SearchInput({ className, ...props }: Omit<ComponentProps<typeof Input>, "type">) {
  return (
    <div data-slot="search-input" className={mergeClassNames("relative", className)}>
      <Search className="pointer-events-none absolute top-1/2 left-2.5 size-4 -translate-y-1/2 text-muted-foreground" />
      <Input type="search" className="pl-8" {...props} />
    </div>
  );
}
