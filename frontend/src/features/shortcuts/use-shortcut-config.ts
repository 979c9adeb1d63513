/** React adapters of the registry: the current combinations and the statuses of both scopes. */
import { useEffect, useMemo, useState } from "react";
import {
  configOfEvent,
  detectPlatform,
  loadShortcutConfig,
  saveShortcutConfig,
  shortcutConfigChangedEvent,
  shortcutStatusChangedEvent,
  type ShortcutConfig,
  type ShortcutPlatform,
  type ShortcutScope,
  type ShortcutStatusChangedDetail,
  type ShortcutStatuses,
} from "./shortcut-registry";

export interface UseShortcutConfigOptions {
  /** Store the loaded config back once (an older build's config is then migrated and versioned). */
  storeOnMount?: boolean;
}

/** The combinations as loaded when the component mounts, replaced by every announced change. */
export function useShortcutConfig(options: UseShortcutConfigOptions = {}): { config: ShortcutConfig; platform: ShortcutPlatform } {
  const platform = useMemo(() => detectPlatform(), []);
  const [config, setConfig] = useState(() => {
    const loaded = loadShortcutConfig(platform);
    return options.storeOnMount ? saveShortcutConfig(loaded, platform) : loaded;
  });
  useEffect(() => {
    const onChange = (event: Event) => setConfig(configOfEvent(event) ?? loadShortcutConfig(platform));
    window.addEventListener(shortcutConfigChangedEvent, onChange);
    return () => window.removeEventListener(shortcutConfigChangedEvent, onChange);
  }, [platform]);
  return { config, platform };
}

/** The statuses of both scopes by action, following "shortcut-status-changed". */
export function useShortcutStatuses(): ShortcutStatuses {
  const [byScope, setByScope] = useState<Partial<Record<ShortcutScope, ShortcutStatuses>>>({});
  useEffect(() => {
    const onStatus = (event: Event) => {
      const detail = (event as CustomEvent<ShortcutStatusChangedDetail | null>).detail;
      if (!detail || (detail.scope !== "global" && detail.scope !== "interview")) return;
      setByScope((current) => ({ ...current, [detail.scope]: detail.statuses }));
    };
    window.addEventListener(shortcutStatusChangedEvent, onStatus);
    return () => window.removeEventListener(shortcutStatusChangedEvent, onStatus);
  }, []);
  return useMemo(() => ({ ...byScope.global, ...byScope.interview }), [byScope]);
}
