import { requireHost, type HostEventEnvelope } from "./host";

export type CommandArgs = Record<string, unknown>;

/**
 * Calls a host command. Resolves with its JSON result; rejects with the
 * host's error value as it is (for the application's own commands a message
 * string), or with DesktopHostUnavailableError in a browser.
 */
export async function invoke<T = unknown>(command: string, args?: CommandArgs): Promise<T> {
  const host = requireHost(`command ${command}`);
  return (await (args === undefined ? host.invoke(command) : host.invoke(command, args))) as T;
}

export interface NativeEvent<T> {
  event: string;
  payload: T;
}

export type UnlistenFn = () => void;

/**
 * Subscribes to a host event. The promise gives the function that ends the
 * subscription; the caller must call it when the listening component goes
 * away (calling it twice is harmless). Rejects in a browser.
 */
export async function listen<T = unknown>(event: string, handler: (event: NativeEvent<T>) => void): Promise<UnlistenFn> {
  const host = requireHost(`event ${event}`);
  const id = host.listen(event, (envelope: HostEventEnvelope) => {
    handler({ event: envelope.event, payload: envelope.payload as T });
  });
  let active = true;
  return () => {
    if (!active) return;
    active = false;
    host.unlisten(event, id);
  };
}

export interface NativeChannel {
  /** The number to pass under the command argument `channel`. */
  readonly id: number;
  close(): void;
}

/** A message channel for commands that stream messages back (shortcuts, update download). */
export function createChannel<T = unknown>(onmessage: (message: T) => void): NativeChannel {
  const host = requireHost("channel");
  const channel = host.channel((message) => onmessage(message as T));
  let open = true;
  return {
    id: channel.id,
    close() {
      if (!open) return;
      open = false;
      channel.close();
    },
  };
}
