import { isRecord } from "@/lib/is-record";
/**
 * Screenshot commands that a phone or browser following the session relays
 * through the host's sync connection: {type "command", content {command
 * "screenshot", action "fullscreen", command_id?}}.
 */

export interface RemoteScreenshotCommand {
  command: "screenshot";
  action: "fullscreen";
  command_id?: unknown;
  payload?: unknown;
}

/** The command's content when the message is a full-screen screenshot command, else null. */
export function parseRemoteScreenshotCommand(message: unknown): RemoteScreenshotCommand | null {
  if (!isRecord(message) || message.type !== "command" || !isRecord(message.content)) return null;
  const content = message.content;
  if (content.command !== "screenshot" || content.action !== "fullscreen") return null;
  return content as unknown as RemoteScreenshotCommand;
}

export const rememberedCommandLimit = 100;

/**
 * Accepts each command identifier once: an empty (absent) one always, one
 * already in the set never; a new one is added and the oldest are dropped
 * beyond `limit`.
 */
export function rememberCommandId(set: Set<string>, id: unknown, limit = rememberedCommandLimit): boolean {
  if (id === undefined || id === null || id === "") return true;
  const key = String(id);
  if (set.has(key)) return false;
  set.add(key);
  while (set.size > limit) {
    const oldest = set.values().next().value as string;
    set.delete(oldest);
  }
  return true;
}
