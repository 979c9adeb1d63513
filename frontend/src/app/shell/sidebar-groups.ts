/** Which sidebar groups are open, kept in local storage under "sidebarExpandedGroups". */
export const SIDEBAR_GROUPS_STORAGE_KEY = "sidebarExpandedGroups";

export interface SidebarGroupsState {
  interviewAssistant: boolean;
  dataManagement: boolean;
  accountServices: boolean;
}

export type SidebarGroupKey = keyof SidebarGroupsState;

export const defaultSidebarGroups: Readonly<SidebarGroupsState> = Object.freeze({
  interviewAssistant: true,
  dataManagement: true,
  accountServices: true,
});

function storageOrNull(storage?: Storage | null): Storage | null {
  if (storage !== undefined) return storage;
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

/**
 * The defaults (all open) overlaid with the stored object when it is a plain
 * object; a missing, unreadable or non-object value gives the defaults.
 */
export function readSidebarGroups(storage?: Storage | null): SidebarGroupsState {
  const state: SidebarGroupsState = { ...defaultSidebarGroups };
  try {
    const raw = storageOrNull(storage)?.getItem(SIDEBAR_GROUPS_STORAGE_KEY);
    if (!raw) return state;
    const stored: unknown = JSON.parse(raw);
    if (stored === null || typeof stored !== "object" || Array.isArray(stored)) return state;
    for (const key of Object.keys(state) as SidebarGroupKey[]) {
      const value = (stored as Record<string, unknown>)[key];
      if (typeof value === "boolean") state[key] = value;
    }
    return state;
  } catch {
    return state;
  }
}

/** Writes the whole group state; storage errors are ignored. */
export function writeSidebarGroups(state: SidebarGroupsState, storage?: Storage | null): void {
  try {
    storageOrNull(storage)?.setItem(SIDEBAR_GROUPS_STORAGE_KEY, JSON.stringify(state));
  } catch {
    // Not stored: the state holds for this page only.
  }
}
