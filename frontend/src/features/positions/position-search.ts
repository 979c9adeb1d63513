/**
 * The picker's rules without React: the value text of a choice, the search
 * over the taxonomy and over the programming languages, and the menu height.
 */
import { languageCategoryIds, programmingLanguages, type JobTaxonomyNode, type ProgrammingLanguage } from "./job-taxonomy";

/** One position with the group and category it sits in. */
export interface PositionPath {
  category: JobTaxonomyNode;
  group: JobTaxonomyNode;
  position: JobTaxonomyNode;
}

export interface PositionSearchSection {
  /** Category and group names joined by " > ". */
  heading: string;
  items: PositionPath[];
}

export const pathSeparator = " > ";
export const languageSeparator = " | ";

/** "Category > Group > Position", followed by " | Language" when one was chosen. */
export function positionValue(path: PositionPath, language?: ProgrammingLanguage | null): string {
  const base = [path.category.name, path.group.name, path.position.name].join(pathSeparator);
  return language ? `${base}${languageSeparator}${language.name}` : base;
}

/** Whether choosing a position of this category asks for a programming language next. */
export function needsLanguage(categoryId: string): boolean {
  return languageCategoryIds.includes(categoryId);
}

/**
 * Every position whose name contains the text (case ignored), each
 * identifier once, grouped by "Category > Group" in the order the groups
 * first appear. A blank text finds nothing.
 */
export function searchPositions(taxonomy: readonly JobTaxonomyNode[], text: string): PositionSearchSection[] {
  const needle = text.trim().toLowerCase();
  if (!needle) return [];
  const seen = new Set<string>();
  const sections = new Map<string, PositionSearchSection>();
  for (const category of taxonomy) {
    for (const group of category.children ?? []) {
      for (const position of group.children ?? []) {
        if (seen.has(position.id) || !position.name.toLowerCase().includes(needle)) continue;
        seen.add(position.id);
        const heading = [category.name, group.name].join(pathSeparator);
        let section = sections.get(heading);
        if (!section) {
          section = { heading, items: [] };
          sections.set(heading, section);
        }
        section.items.push({ category, group, position });
      }
    }
  }
  return [...sections.values()];
}

/** The programming languages whose names contain the text (case ignored); all of them for a blank text. */
export function searchLanguages(text: string): ProgrammingLanguage[] {
  const needle = text.trim().toLowerCase();
  return needle ? programmingLanguages.filter((l) => l.name.toLowerCase().includes(needle)) : [...programmingLanguages];
}

/** Largest menu height in pixels. */
export const maxMenuHeight = 512;
/** Gap below the button plus the margin kept to the bottom of the window. */
export const menuBottomAllowance = 16;

/** The menu's height for the room (pixels) between the button's bottom edge and the window's. */
export function menuHeightFor(roomBelow: number): number {
  return Math.max(0, Math.min(maxMenuHeight, Math.floor(roomBelow - menuBottomAllowance)));
}
