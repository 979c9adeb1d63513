/**
 * `JobPositionPicker`: chooses a position from the job taxonomy (with a
 * programming language for software and data positions), finds one by
 * search, or takes a position the user types. The value is plain text:
 * "Category > Group > Position", " | Language" appended when one was chosen,
 * the typed text, or empty.
 */
import { ArrowLeft, ChevronDown, ChevronRight, Plus, X } from "lucide-react";
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { Button, Input, mergeClassNames, Popover, PopoverAnchor, PopoverContent, SearchInput, useMediaQuery } from "@/components/ui";
import { getJobTaxonomy, type JobTaxonomyNode, type ProgrammingLanguage } from "./job-taxonomy";
import { menuHeightFor, needsLanguage, positionValue, searchLanguages, searchPositions, type PositionPath } from "./position-search";

export interface JobPositionPickerProps {
  value: string;
  onChange(value: string): void;
  placeholder?: string;
  className?: string;
  /** Given to the closed button (or the typed-position field) so a label can point at it. */
  id?: string;
  "aria-invalid"?: boolean;
  disabled?: boolean;
}

/** Delay before the search field takes the focus, so the menu has been placed first. */
const focusDelayMs = 100;

type DrillLevel = "categories" | "groups" | "positions";

export function JobPositionPicker(props: JobPositionPickerProps) {
  const { value, onChange } = props;
  const { t } = useTranslation();
  const taxonomy = getJobTaxonomy();
  const wide = useMediaQuery("(min-width: 640px)");
  const anchorRef = useRef<HTMLDivElement>(null);
  const searchRef = useRef<HTMLInputElement>(null);

  const [open, setOpen] = useState(false);
  const [categoryId, setCategoryId] = useState<string | null>(null);
  const [groupId, setGroupId] = useState<string | null>(null);
  const [pending, setPending] = useState<PositionPath | null>(null);
  const [chosenLabel, setChosenLabel] = useState<string | null>(null);
  const [custom, setCustom] = useState(false);
  const [search, setSearch] = useState("");
  const [languageSearch, setLanguageSearch] = useState("");
  const [languageStep, setLanguageStep] = useState(false);
  const [drill, setDrill] = useState<DrillLevel>("categories");
  const [menuHeight, setMenuHeight] = useState(0);

  // A value changed from outside (a reset, a restored session) replaces what was chosen here.
  useEffect(() => {
    setChosenLabel((label) => (label !== null && label !== value ? null : label));
  }, [value]);

  const measure = useCallback(() => {
    const rect = anchorRef.current?.getBoundingClientRect();
    if (rect) setMenuHeight(menuHeightFor(window.innerHeight - rect.bottom));
  }, []);
  useLayoutEffect(() => {
    if (!open) return;
    measure();
    window.addEventListener("resize", measure);
    return () => window.removeEventListener("resize", measure);
  }, [open, measure]);

  useEffect(() => {
    if (!open) return;
    const timer = window.setTimeout(() => searchRef.current?.focus(), focusDelayMs);
    return () => window.clearTimeout(timer);
  }, [open, languageStep]);

  const category = taxonomy.find((c) => c.id === categoryId) ?? null;
  const highlighted = category ?? taxonomy[0] ?? null;
  const group = category?.children?.find((g) => g.id === groupId) ?? null;
  const results = useMemo(() => searchPositions(taxonomy, search), [taxonomy, search]);
  const languages = useMemo(() => searchLanguages(languageSearch), [languageSearch]);
  const searching = search.trim() !== "";

  const finish = (text: string) => {
    setChosenLabel(text);
    onChange(text);
    setOpen(false);
    setCustom(false);
    setLanguageStep(false);
    setSearch("");
    setLanguageSearch("");
  };

  const chooseCategory = (node: JobTaxonomyNode) => {
    setCategoryId(node.id);
    setGroupId(null);
    setPending(null);
    setCustom(false);
    setSearch("");
    setLanguageSearch("");
    setLanguageStep(false);
    setDrill("groups");
  };

  const chooseGroup = (node: JobTaxonomyNode) => {
    setGroupId(node.id);
    setCustom(false);
    setSearch("");
    setDrill("positions");
  };

  const choosePosition = (path: PositionPath) => {
    setCategoryId(path.category.id);
    setGroupId(path.group.id);
    setPending(path);
    if (needsLanguage(path.category.id)) {
      setLanguageStep(true);
      setLanguageSearch("");
      setDrill("positions");
      return;
    }
    finish(positionValue(path));
  };

  const chooseLanguage = (language: ProgrammingLanguage) => {
    if (pending) finish(positionValue(pending, language));
  };

  const startCustom = () => {
    setCustom(true);
    setChosenLabel(null);
    onChange("");
    setOpen(false);
    setLanguageStep(false);
    setSearch("");
    setLanguageSearch("");
  };

  const clear = () => {
    setChosenLabel(null);
    setCategoryId(null);
    setGroupId(null);
    setPending(null);
    setCustom(false);
    setDrill("categories");
    onChange("");
  };

  const openChange = (next: boolean) => {
    if (props.disabled) return;
    setOpen(next);
    if (!next) setLanguageStep(false);
  };

  const shown = chosenLabel ?? (value || null);
  const itemClass = "w-full rounded-md px-2 py-1.5 text-left text-sm hover:bg-accent hover:text-accent-foreground focus-visible:bg-accent focus-visible:outline-none";
  const customButton = (
    <Button type="button" variant="outline" size="sm" onClick={startCustom} data-slot="job-picker-custom">
      <Plus />
      {t("interview.jobSelector.customPositionCta")}
    </Button>
  );
  const backButton = (onBack: () => void) => (
    <Button type="button" variant="ghost" size="sm" onClick={onBack}>
      <ArrowLeft />
      {t("interview.jobSelector.back")}
    </Button>
  );
  const empty = (text: string) => <p className="px-2 py-6 text-center text-sm text-muted-foreground">{text}</p>;
  const positionButton = (path: PositionPath) => (
    <li key={path.position.id}>
      <button
        type="button"
        className={mergeClassNames(itemClass, pending?.position.id === path.position.id && "bg-accent")}
        data-position-id={path.position.id}
        onClick={() => choosePosition(path)}
      >
        {path.position.name}
      </button>
    </li>
  );
  const positionsOf = (cat: JobTaxonomyNode, grp: JobTaxonomyNode, twoColumns: boolean) => {
    const items = grp.children ?? [];
    if (items.length === 0) return empty(t("interview.jobSelector.noMatchingPositions"));
    return (
      <ul className={mergeClassNames("grid gap-0.5", twoColumns && "grid-cols-2")}>
        {items.map((position) => positionButton({ category: cat, group: grp, position }))}
      </ul>
    );
  };

  let body: ReactNode;
  if (languageStep && pending) {
    body = (
      <div className="flex min-h-0 flex-1 flex-col gap-2" data-slot="job-picker-languages">
        <div className="flex items-center gap-2">
          {backButton(() => {
            setLanguageStep(false);
            setLanguageSearch("");
          })}
          <span className="text-sm font-medium">{t("interview.jobSelector.selectLanguage")}</span>
        </div>
        <SearchField
          inputRef={searchRef}
          value={languageSearch}
          onChange={setLanguageSearch}
          placeholder={t("interview.jobSelector.searchLanguagePlaceholder")}
        />
        <div className="min-h-0 flex-1 overflow-y-auto overscroll-contain">
          {languages.length === 0 ? (
            empty(t("interview.jobSelector.noMatchingLanguages"))
          ) : (
            <ul className="grid grid-cols-2 gap-0.5 sm:grid-cols-3">
              {languages.map((language) => (
                <li key={language.id}>
                  <button type="button" className={itemClass} data-language-id={language.id} onClick={() => chooseLanguage(language)}>
                    {language.name}
                  </button>
                </li>
              ))}
            </ul>
          )}
        </div>
      </div>
    );
  } else {
    let content: ReactNode;
    if (searching) {
      content = (
        <div data-slot="job-picker-results">
          <p className="px-2 pb-1 text-xs font-medium text-muted-foreground">{t("interview.jobSelector.searchResults")}</p>
          {results.length === 0
            ? empty(t("interview.jobSelector.noMatchingPositions"))
            : results.map((section) => (
                <section key={section.heading} className="mb-2" aria-label={section.heading}>
                  <h4 className="px-2 py-1 text-xs font-semibold text-muted-foreground">{section.heading}</h4>
                  <ul className="grid gap-0.5">{section.items.map(positionButton)}</ul>
                </section>
              ))}
          <div className="px-2 pt-2">{customButton}</div>
        </div>
      );
    } else if (wide) {
      content = (
        <div className="flex min-h-0 w-full flex-1 gap-3" data-slot="job-picker-browse">
          <nav className="w-44 shrink-0 overflow-y-auto overscroll-contain border-r pr-2" aria-label={t("interview.jobSelector.selectCategory")}>
            <p className="px-2 pb-1 text-xs font-medium text-muted-foreground">{t("interview.jobSelector.selectCategory")}</p>
            {taxonomy.length === 0 ? empty(t("interview.jobSelector.noMatchingCategories")) : (
              <ul className="grid gap-0.5">
                {taxonomy.map((node) => (
                  <li key={node.id}>
                    <button
                      type="button"
                      className={mergeClassNames(itemClass, node.id === highlighted?.id && "bg-accent font-medium")}
                      aria-current={node.id === highlighted?.id ? "true" : undefined}
                      data-category-id={node.id}
                      onClick={() => chooseCategory(node)}
                    >
                      {node.name}
                    </button>
                  </li>
                ))}
              </ul>
            )}
          </nav>
          {highlighted && (
            <div className="min-w-0 flex-1 overflow-y-auto overscroll-contain">
              <div className="mb-2 flex items-center justify-between gap-2">
                <h3 className="text-sm font-semibold">{highlighted.name}</h3>
                {customButton}
              </div>
              {(highlighted.children ?? []).length === 0
                ? empty(t("interview.jobSelector.noMatchingSubCategories"))
                : (highlighted.children ?? []).map((grp) => (
                    <section key={grp.id} className="mb-3" aria-label={grp.name}>
                      <button
                        type="button"
                        className={mergeClassNames("px-2 py-1 text-xs font-semibold text-muted-foreground hover:text-foreground", grp.id === groupId && "text-foreground")}
                        data-group-id={grp.id}
                        onClick={() => {
                          setCategoryId(highlighted.id);
                          setGroupId(grp.id);
                          setCustom(false);
                        }}
                      >
                        {grp.name}
                      </button>
                      {positionsOf(highlighted, grp, true)}
                    </section>
                  ))}
            </div>
          )}
        </div>
      );
    } else if (drill === "positions" && category && group) {
      content = (
        <div data-slot="job-picker-positions">
          <div className="mb-1 flex items-center gap-2">
            {backButton(() => setDrill("groups"))}
            <span className="truncate text-sm font-medium">{group.name}</span>
          </div>
          {positionsOf(category, group, false)}
        </div>
      );
    } else if (drill !== "categories" && category) {
      content = (
        <div data-slot="job-picker-groups">
          <div className="mb-1 flex items-center justify-between gap-2">
            {backButton(() => setDrill("categories"))}
            {customButton}
          </div>
          <h3 className="px-2 py-1 text-sm font-semibold">{category.name}</h3>
          {(category.children ?? []).length === 0 ? empty(t("interview.jobSelector.noMatchingSubCategories")) : (
            <ul className="grid gap-0.5">
              {(category.children ?? []).map((grp) => (
                <li key={grp.id}>
                  <button type="button" className={mergeClassNames(itemClass, "flex items-center justify-between")} data-group-id={grp.id} onClick={() => chooseGroup(grp)}>
                    {grp.name}
                    <ChevronRight className="size-4 text-muted-foreground" />
                  </button>
                </li>
              ))}
            </ul>
          )}
        </div>
      );
    } else {
      content = (
        <div data-slot="job-picker-categories">
          <p className="px-2 pb-1 text-xs font-medium text-muted-foreground">{t("interview.jobSelector.selectCategory")}</p>
          {taxonomy.length === 0 ? empty(t("interview.jobSelector.noMatchingCategories")) : (
            <ul className="grid gap-0.5">
              {taxonomy.map((node) => (
                <li key={node.id}>
                  <button type="button" className={mergeClassNames(itemClass, "flex items-center justify-between")} data-category-id={node.id} onClick={() => chooseCategory(node)}>
                    {node.name}
                    <ChevronRight className="size-4 text-muted-foreground" />
                  </button>
                </li>
              ))}
            </ul>
          )}
        </div>
      );
    }
    body = (
      <div className="flex min-h-0 flex-1 flex-col gap-2">
        <SearchField inputRef={searchRef} value={search} onChange={setSearch} placeholder={t("interview.jobSelector.searchPlaceholder")} />
        <div className={mergeClassNames("min-h-0 flex-1 overscroll-contain", wide && !searching ? "flex" : "overflow-y-auto")}>{content}</div>
      </div>
    );
  }

  return (
    <Popover open={open} onOpenChange={openChange}>
      <PopoverAnchor asChild>
        <div ref={anchorRef} className={mergeClassNames("flex w-full items-center gap-1", props.className)} data-slot="job-position-picker">
          {custom ? (
            <>
              <Input
                id={props.id}
                value={value}
                autoFocus
                aria-invalid={props["aria-invalid"]}
                disabled={props.disabled}
                placeholder={t("interview.jobSelector.customPositionPlaceholder")}
                onChange={(e) => onChange(e.target.value)}
              />
              <Button
                type="button"
                variant="outline"
                size="icon"
                disabled={props.disabled}
                aria-label={t("interview.jobSelector.selectCategory")}
                aria-expanded={open}
                onClick={() => openChange(!open)}
              >
                <ChevronDown />
              </Button>
            </>
          ) : (
            <>
              <button
                type="button"
                id={props.id}
                disabled={props.disabled}
                aria-haspopup="dialog"
                aria-expanded={open}
                aria-invalid={props["aria-invalid"]}
                onClick={() => openChange(!open)}
                className="flex h-11 w-full min-w-0 items-center justify-between gap-2 rounded-xl border border-input bg-transparent px-3 text-left text-base shadow-xs outline-none focus-visible:border-ring focus-visible:ring-[3px] focus-visible:ring-ring/50 disabled:cursor-not-allowed disabled:opacity-50 aria-invalid:border-destructive md:h-9 md:rounded-md md:text-sm"
                data-slot="job-picker-trigger"
              >
                <span className={mergeClassNames("truncate", !shown && "text-muted-foreground")}>
                  {shown ?? props.placeholder ?? t("interview.jobSelector.placeholder")}
                </span>
                <ChevronDown className="size-4 shrink-0 text-muted-foreground" />
              </button>
              {value && !props.disabled && (
                <Button type="button" variant="ghost" size="icon" aria-label={t("interview.jobSelector.clear")} onClick={clear}>
                  <X />
                </Button>
              )}
            </>
          )}
        </div>
      </PopoverAnchor>
      <PopoverContent
        side="bottom"
        align="start"
        sideOffset={8}
        collisionPadding={8}
        onOpenAutoFocus={(e) => e.preventDefault()}
        onWheel={(e) => e.stopPropagation()}
        style={{ height: menuHeight }}
        className="flex w-[min(32rem,calc(100vw-1rem))] flex-col overflow-hidden overscroll-contain p-3 md:w-[min(40rem,calc(100vw-1rem))]"
        data-slot="job-picker-menu"
        aria-label={t("interview.jobSelector.selectCategory")}
      >
        {body}
      </PopoverContent>
    </Popover>
  );
}

function SearchField(props: { inputRef: React.RefObject<HTMLInputElement | null>; value: string; onChange(value: string): void; placeholder: string }) {
  return (
    <SearchInput
      ref={props.inputRef}
      value={props.value}
      placeholder={props.placeholder}
      aria-label={props.placeholder}
      onChange={(e) => props.onChange(e.target.value)}
    />
  );
}
