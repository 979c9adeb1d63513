/**
 * The page's shortcut registry: the combinations of the two scopes
 * ("global", registered by the layout for the whole run, and "interview",
 * registered by the session page while a record runs) registered with the
 * system-wide hot-key service, each press calling the action's current
 * handler. `toggleMainWindow` is handed to the host's own main-window hot
 * key instead, which acts without the page.
 *
 * One map of the whole page says which action of which scope holds each
 * combination on the host. A scope that registers a combination another
 * scope holds takes it over, and the action it took it from reads
 * "occupied" (never "registered" while its key is dead); when the new holder
 * lets go of it, the action that lost it gets it back. What the registry
 * reports as registered is confirmed with the service's is-registered.
 *
 * Registrations and unregistrations of one scope run one after another
 * (`runInScopeQueue`); the two scopes run independently.
 */
import { invoke, isDesktopRuntime, isGlobalShortcutRegistered, registerGlobalShortcuts, unregisterGlobalShortcuts } from "@/native";
import { detectPlatform, isValidAccelerator, normalizeAccelerator, type ShortcutPlatform } from "./accelerators";
import {
  findScopeDuplicates,
  isShortcutSupported,
  loadShortcutConfig,
  resolveShortcutConfig,
  shortcutDefinitions,
  shortcutFor,
  type ShortcutAction,
  type ShortcutConfig,
  type ShortcutScope,
} from "./shortcut-config";

export * from "./accelerators";
export * from "./shortcut-config";

export type ShortcutState = "inactive" | "unsupported" | "invalid" | "duplicate" | "registered" | "occupied";

export interface ShortcutStatus {
  action: ShortcutAction;
  /** The normalised combination. */
  shortcut: string;
  scope: ShortcutScope;
  state: ShortcutState;
  /** Why the registration failed, or "". */
  error: string;
}

export type ShortcutStatuses = Partial<Record<ShortcutAction, ShortcutStatus>>;
export type ShortcutHandler = () => void;
export type ShortcutHandlers = Partial<Record<ShortcutAction, ShortcutHandler>>;

export const shortcutStatusChangedEvent = "shortcut-status-changed";

export interface ShortcutStatusChangedDetail {
  scope: ShortcutScope;
  statuses: ShortcutStatuses;
}

/** One registered combination on the host; closing stops its press events. */
export interface HotKeyRegistration {
  close(): void;
}

/** The system-wide hot-key service as the registry uses it. */
export interface HotKeyService {
  register(shortcut: string, onEvent: (event: { state?: unknown }) => void): Promise<HotKeyRegistration>;
  unregister(shortcut: string): Promise<unknown>;
  isRegistered(shortcut: string): Promise<boolean>;
  /** The host's main-window hot key (null: none). */
  configureMainWindowShortcut(shortcut: string | null): Promise<unknown>;
  isMainWindowShortcutReady(): Promise<boolean>;
}

/** The desktop host's service: the framework's global-shortcut commands and the main-window hot key. */
export const nativeHotKeyService: HotKeyService = {
  register: (shortcut, onEvent) => registerGlobalShortcuts([shortcut], onEvent),
  unregister: (shortcut) => unregisterGlobalShortcuts([shortcut]),
  isRegistered: (shortcut) => isGlobalShortcutRegistered(shortcut),
  configureMainWindowShortcut: (shortcut) => invoke<null>("configure_main_window_shortcut", { shortcut }),
  isMainWindowShortcutReady: () => invoke<boolean>("is_main_window_shortcut_ready"),
};

export interface RegisterShortcutScopeOptions {
  scope: ShortcutScope;
  config: Partial<ShortcutConfig> | null | undefined;
  handlers: ShortcutHandlers;
  /** False registers nothing and reports every action "inactive". */
  active?: boolean;
  isDesktop?: boolean;
  platform?: ShortcutPlatform;
}

interface ScopeRequest {
  config: Partial<ShortcutConfig> | null | undefined;
  handlers: ShortcutHandlers;
  active: boolean;
  isDesktop: boolean;
  platform: ShortcutPlatform;
}

interface Holder {
  scope: ShortcutScope;
  action: ShortcutAction;
}

const scopes: readonly ShortcutScope[] = ["global", "interview"];
const holderKey = ({ scope, action }: Holder) => `${scope}:${action}`;

function messageOf(error: unknown): string {
  if (error instanceof Error) return error.message;
  return typeof error === "string" ? error : String(error);
}

export function emitShortcutStatusChanged(scope: ShortcutScope, statuses: ShortcutStatuses): void {
  if (typeof window === "undefined") return;
  window.dispatchEvent(new CustomEvent<ShortcutStatusChangedDetail>(shortcutStatusChangedEvent, { detail: { scope, statuses } }));
}

export class ShortcutRegistry {
  /** Which action of which scope holds each combination on the host (the main-window hot key included). */
  private readonly holders = new Map<string, Holder>();
  /** The press channels of the combinations the page registered itself. */
  private readonly channels = new Map<string, HotKeyRegistration>();
  /** Per scope: action → the combination registered for it (`registeredShortcuts`). */
  private readonly registered = new Map<ShortcutScope, Map<ShortcutAction, string>>(scopes.map((s) => [s, new Map()]));
  /** Per scope: action → the page's handler, looked up at each press (`shortcutHandlers`). */
  private readonly handlers = new Map<ShortcutScope, Map<ShortcutAction, ShortcutHandler>>(scopes.map((s) => [s, new Map()]));
  /** The tail of each scope's chain of registration tasks (`scopeQueues`). */
  private readonly queues = new Map<ShortcutScope, Promise<unknown>>();
  private readonly statuses = new Map<ShortcutScope, ShortcutStatuses>();
  /** The last registration each scope asked for, to run again when a combination it lost is free. */
  private readonly requests = new Map<ShortcutScope, ScopeRequest>();
  /** Actions whose combination another scope took over: holder key → combination. */
  private readonly waiting = new Map<string, string>();
  /** The page-wide lock around each action's calls into the host, so two scopes never race for one combination. */
  private hostLock: Promise<unknown> = Promise.resolve();
  private staleSweep: Promise<void> | null = null;

  constructor(
    private readonly service: HotKeyService,
    private readonly emit: (scope: ShortcutScope, statuses: ShortcutStatuses) => void = emitShortcutStatusChanged,
  ) {}

  /** Runs the task after the scope's previous one settled; resolves or rejects with the task's own outcome. */
  runInScopeQueue<T>(scope: ShortcutScope, task: () => Promise<T> | T): Promise<T> {
    const previous = this.queues.get(scope) ?? Promise.resolve();
    const run = previous.then(task, task);
    this.queues.set(
      scope,
      run.then(
        () => undefined,
        () => undefined,
      ),
    );
    return run;
  }

  registerShortcutScope(options: RegisterShortcutScopeOptions): Promise<ShortcutStatuses> {
    const request: ScopeRequest = {
      config: options.config,
      handlers: options.handlers,
      active: options.active ?? true,
      isDesktop: options.isDesktop ?? isDesktopRuntime(),
      platform: options.platform ?? detectPlatform(),
    };
    return this.runInScopeQueue(options.scope, () => this.register(options.scope, request));
  }

  unregisterShortcutScope(scope: ShortcutScope): Promise<ShortcutStatuses> {
    return this.runInScopeQueue(scope, () => this.unregisterScope(scope));
  }

  /** The statuses last reported for the scope. */
  statusesOf(scope: ShortcutScope): ShortcutStatuses {
    return { ...(this.statuses.get(scope) ?? {}) };
  }

  /** The combination this page holds on the host for the action, if any. */
  registeredShortcut(scope: ShortcutScope, action: ShortcutAction): string | undefined {
    return this.registered.get(scope)!.get(action);
  }

  private exclusive<T>(task: () => Promise<T>): Promise<T> {
    const run = this.hostLock.then(task, task);
    this.hostLock = run.then(
      () => undefined,
      () => undefined,
    );
    return run;
  }

  private isHolder(shortcut: string, holder: Holder): boolean {
    const current = this.holders.get(shortcut);
    return current !== undefined && current.scope === holder.scope && current.action === holder.action;
  }

  /**
   * Combinations an earlier page of this program registered and could not
   * let go of (a reload keeps the host's registrations, whose presses now
   * reach nobody): released once, before this page's first registration.
   * The main-window hot key's combination is the host's own and stays.
   */
  private releaseStale(request: ScopeRequest): Promise<void> {
    if (!request.isDesktop) return Promise.resolve();
    this.staleSweep ??= (async () => {
      const resolved = resolveShortcutConfig(loadShortcutConfig(request.platform), request.platform);
      const recovery = normalizeAccelerator(resolved.toggleMainWindow);
      const combinations = new Set(
        shortcutDefinitions
          .filter((d) => d.action !== "toggleMainWindow")
          .map((d) => normalizeAccelerator(resolved[d.action]))
          .filter((shortcut) => shortcut !== recovery && isValidAccelerator(shortcut)),
      );
      for (const shortcut of combinations) {
        try {
          if (await this.service.isRegistered(shortcut)) await this.service.unregister(shortcut);
        } catch {
          // Left as it is; a registration of it reports what the host says.
        }
      }
    })();
    return this.staleSweep;
  }

  private async register(scope: ShortcutScope, request: ScopeRequest): Promise<ShortcutStatuses> {
    await this.releaseStale(request);
    this.requests.set(scope, request);
    const { platform, isDesktop, active, handlers } = request;
    const definitions = shortcutDefinitions.filter((d) => d.scope === scope);
    const resolved = resolveShortcutConfig(request.config, platform);
    const duplicates = findScopeDuplicates(
      resolved,
      platform,
      definitions.filter((d) => handlers[d.action]).map((d) => d.action),
    );
    const registered = this.registered.get(scope)!;
    const scopeHandlers = this.handlers.get(scope)!;
    const statuses: ShortcutStatuses = {};
    const plans = definitions.map((definition) => {
      const { action } = definition;
      const shortcut = shortcutFor(resolved, action, platform);
      const handler = handlers[action];
      let state: ShortcutState | null = null;
      if (!active || !handler) state = "inactive";
      else if (!isShortcutSupported(definition, isDesktop, platform)) state = "unsupported";
      else if (!isValidAccelerator(shortcut)) state = "invalid";
      else if (duplicates.has(action)) state = "duplicate";
      return { action, shortcut, handler, state };
    });
    // First every combination that changes or goes is let go, so one that
    // moves to another action of the scope is free when that action's turn comes.
    for (const { action, shortcut, state } of plans) {
      scopeHandlers.delete(action);
      const current = registered.get(action);
      if (current !== undefined && (current !== shortcut || state !== null)) {
        await this.exclusive(() => this.unregisterAction(scope, action));
      }
      const key = holderKey({ scope, action });
      if (state !== null || this.waiting.get(key) !== shortcut) this.waiting.delete(key);
    }
    for (const { action, shortcut, handler, state } of plans) {
      if (state !== null || !handler) {
        statuses[action] = { action, shortcut, scope, state: state ?? "inactive", error: "" };
        continue;
      }
      scopeHandlers.set(action, handler);
      const outcome = await this.exclusive(() => this.registerAction({ scope, action }, shortcut));
      if (outcome.state !== "registered") scopeHandlers.delete(action);
      statuses[action] = { action, shortcut, scope, state: outcome.state, error: outcome.error };
    }
    // Another scope may have taken a combination over while this loop ran.
    for (const status of Object.values(statuses)) {
      if (status.state !== "registered" || this.isHolder(status.shortcut, status)) continue;
      const holder = this.holders.get(status.shortcut);
      status.state = "occupied";
      status.error = holder ? `${status.shortcut} is used by ${holder.action} (${holder.scope})` : `${status.shortcut} is not registered`;
    }
    this.report(scope, statuses);
    return { ...statuses };
  }

  private async registerAction(holder: Holder, shortcut: string): Promise<{ state: ShortcutState; error: string }> {
    const { scope, action } = holder;
    const registered = this.registered.get(scope)!;
    if (registered.get(action) === shortcut && this.isHolder(shortcut, holder)) {
      if (await this.confirm(holder, shortcut)) return { state: "registered", error: "" };
      // The host lost it: forget it and register it again.
      this.forget(holder, shortcut);
    }
    try {
      if (action === "toggleMainWindow") {
        await this.service.configureMainWindowShortcut(shortcut);
        if (!(await this.service.isMainWindowShortcutReady())) {
          // The host still named this combination but no longer held it: arm it afresh.
          await this.service.configureMainWindowShortcut(null);
          await this.service.configureMainWindowShortcut(shortcut);
          if (!(await this.service.isMainWindowShortcutReady())) throw new Error(`${shortcut} is not registered`);
        }
      } else {
        const holderNow = this.holders.get(shortcut);
        if (holderNow?.action === "toggleMainWindow") return { state: "occupied", error: "" };
        if (holderNow && !this.isHolder(shortcut, holder)) await this.takeOver(holderNow, holder, shortcut);
        else if (!holderNow && (await this.service.isRegistered(shortcut))) await this.service.unregister(shortcut);
        const channel = await this.service.register(shortcut, (event) => {
          if (event.state !== undefined && event.state !== "Pressed") return;
          try {
            this.handlers.get(scope)!.get(action)?.();
          } catch (error) {
            console.error(`Shortcut ${action} failed:`, error);
          }
        });
        this.channels.get(shortcut)?.close();
        this.channels.set(shortcut, channel);
        if (!(await this.service.isRegistered(shortcut))) {
          this.channels.delete(shortcut);
          channel.close();
          throw new Error(`${shortcut} is not registered`);
        }
      }
      this.holders.set(shortcut, holder);
      registered.set(action, shortcut);
      this.waiting.delete(holderKey(holder));
      return { state: "registered", error: "" };
    } catch (error) {
      registered.delete(action);
      return { state: "occupied", error: messageOf(error) };
    }
  }

  /** Whether the host still holds a combination this page registered. */
  private async confirm(holder: Holder, shortcut: string): Promise<boolean> {
    try {
      return holder.action === "toggleMainWindow" ? await this.service.isMainWindowShortcutReady() : await this.service.isRegistered(shortcut);
    } catch {
      return false;
    }
  }

  /** Drops what the maps say about a registration (closing its channel), without asking the host. */
  private forget(holder: Holder, shortcut: string): void {
    if (this.isHolder(shortcut, holder)) {
      this.holders.delete(shortcut);
      this.channels.get(shortcut)?.close();
      this.channels.delete(shortcut);
    }
    this.registered.get(holder.scope)!.delete(holder.action);
  }

  /** Another scope's action gives up the combination: it reads "occupied" until the combination is free again. */
  private async takeOver(from: Holder, to: Holder, shortcut: string): Promise<void> {
    try {
      await this.service.unregister(shortcut);
    } catch {
      // Registering it again below reports what the host says.
    }
    this.forget(from, shortcut);
    this.handlers.get(from.scope)!.delete(from.action);
    this.waiting.set(holderKey(from), shortcut);
    const statuses = this.statuses.get(from.scope);
    const previous = statuses?.[from.action];
    if (statuses && previous) {
      statuses[from.action] = { ...previous, state: "occupied", error: `${shortcut} is used by ${to.action} (${to.scope})` };
      this.report(from.scope, statuses);
    }
  }

  /** `unregisterShortcutAction`: forgets the handler and lets go of the action's combination; errors are ignored. */
  private async unregisterAction(scope: ShortcutScope, action: ShortcutAction): Promise<void> {
    this.handlers.get(scope)!.delete(action);
    const holder = { scope, action };
    const shortcut = this.registered.get(scope)!.get(action);
    if (shortcut === undefined) return;
    if (this.isHolder(shortcut, holder)) {
      try {
        if (action === "toggleMainWindow") await this.service.configureMainWindowShortcut(null);
        else if (await this.service.isRegistered(shortcut)) await this.service.unregister(shortcut);
      } catch {
        // The registration is gone from this page either way.
      }
    }
    this.forget(holder, shortcut);
    this.giveBack(scope, shortcut);
  }

  /** A freed combination goes back to the action of another scope that lost it. */
  private giveBack(freedBy: ShortcutScope, shortcut: string): void {
    for (const [key, wanted] of this.waiting) {
      const scope = key.slice(0, key.indexOf(":")) as ShortcutScope;
      if (wanted !== shortcut || scope === freedBy) continue;
      this.waiting.delete(key);
      void this.runInScopeQueue(scope, async () => {
        const request = this.requests.get(scope);
        if (request) await this.register(scope, request);
      });
    }
  }

  private async unregisterScope(scope: ShortcutScope): Promise<ShortcutStatuses> {
    const request = this.requests.get(scope);
    this.requests.delete(scope);
    for (const key of [...this.waiting.keys()]) if (key.startsWith(`${scope}:`)) this.waiting.delete(key);
    for (const action of [...this.registered.get(scope)!.keys()]) await this.exclusive(() => this.unregisterAction(scope, action));
    this.handlers.get(scope)!.clear();
    const platform = request?.platform ?? detectPlatform();
    const resolved = resolveShortcutConfig(request?.config, platform);
    const statuses: ShortcutStatuses = {};
    for (const definition of shortcutDefinitions.filter((d) => d.scope === scope)) {
      statuses[definition.action] = { action: definition.action, shortcut: shortcutFor(resolved, definition.action, platform), scope, state: "inactive", error: "" };
    }
    this.report(scope, statuses);
    return { ...statuses };
  }

  private report(scope: ShortcutScope, statuses: ShortcutStatuses): void {
    this.statuses.set(scope, statuses);
    this.emit(scope, { ...statuses });
  }
}

/** The page's one registry over the desktop host's hot-key service. */
export const shortcutRegistry = new ShortcutRegistry(nativeHotKeyService);

export const registerShortcutScope = (options: RegisterShortcutScopeOptions) => shortcutRegistry.registerShortcutScope(options);
export const unregisterShortcutScope = (scope: ShortcutScope) => shortcutRegistry.unregisterShortcutScope(scope);
export const runInScopeQueue = <T>(scope: ShortcutScope, task: () => Promise<T> | T) => shortcutRegistry.runInScopeQueue(scope, task);
