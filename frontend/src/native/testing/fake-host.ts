/**
 * A scriptable stand-in for the desktop host's bridge object, for unit tests:
 * records every call, answers commands from handlers, delivers events and
 * channel messages on demand.
 */
import type { BrindlowHost, HostEventEnvelope, HostPlatform } from "../host";

type CommandHandler = (args: Record<string, unknown> | undefined) => unknown;

export interface FakeHost {
  readonly host: BrindlowHost;
  readonly calls: { command: string; args: Record<string, unknown> | undefined }[];
  /** Answers `command` with the handler's value; a thrown value becomes the rejection. */
  handle(command: string, handler: CommandHandler): void;
  emit(event: string, payload: unknown): void;
  sendOnChannel(id: number, message: unknown): void;
  listenerCount(event: string): number;
  openChannels(): number[];
  uninstall(): void;
}

export function installFakeHost(platform: HostPlatform = "linux"): FakeHost {
  const calls: FakeHost["calls"] = [];
  const handlers = new Map<string, CommandHandler>();
  const listeners = new Map<string, Map<number, (e: HostEventEnvelope) => void>>();
  const channels = new Map<number, (message: unknown) => void>();
  let nextId = 1;

  const host: BrindlowHost = {
    platform,
    invoke(command, args) {
      calls.push({ command, args });
      const handler = handlers.get(command);
      if (!handler) return Promise.reject(`command ${command} not found`);
      try {
        return Promise.resolve(handler(args));
      } catch (error) {
        return Promise.reject(error);
      }
    },
    listen(event, handler) {
      const id = nextId++;
      if (!listeners.has(event)) listeners.set(event, new Map());
      listeners.get(event)!.set(id, handler);
      return id;
    },
    unlisten(event, id) {
      listeners.get(event)?.delete(id);
    },
    channel(onmessage) {
      const id = nextId++;
      channels.set(id, onmessage);
      return { id, close: () => void channels.delete(id) };
    },
  };

  Object.defineProperty(window, "__BRINDLOW_HOST__", { value: Object.freeze(host), configurable: true, writable: false });

  return {
    host,
    calls,
    handle: (command, handler) => void handlers.set(command, handler),
    emit(event, payload) {
      for (const handler of [...(listeners.get(event)?.values() ?? [])]) handler({ event, payload });
    },
    sendOnChannel(id, message) {
      const onmessage = channels.get(id);
      if (!onmessage) throw new Error(`channel ${id} is not open`);
      onmessage(message);
    },
    listenerCount: (event) => listeners.get(event)?.size ?? 0,
    openChannels: () => [...channels.keys()],
    uninstall: () => void delete (window as { __BRINDLOW_HOST__?: BrindlowHost }).__BRINDLOW_HOST__,
  };
}
