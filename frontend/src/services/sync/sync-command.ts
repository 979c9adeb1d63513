/** Commands between the host and the viewers, sent over REST and relayed by the service's sync sockets. */
import { apiRequest } from "@/services/api-client";

export const SYNC_COMMAND_PATH = "/copilot/sync_command";

export interface SyncCommandBody {
  record_id: number;
  /** "host" for commands meant for the desktop; absent for the viewers. */
  target?: "host";
  command: string;
  action: string;
  payload?: Record<string, unknown>;
}

export interface SyncCommandReply {
  /** Whether the receiving side is online. */
  connected?: boolean;
  code?: number;
  message?: string;
}

type Post = (body: SyncCommandBody) => Promise<{ data: SyncCommandReply }>;

const signedInPost: Post = (body) => apiRequest<SyncCommandReply>({ url: SYNC_COMMAND_PATH, method: "POST", data: body });

/** Sends a command through the signed-in client (or the given one) and gives the reply body. */
export async function sendSyncCommand(body: SyncCommandBody, post: Post = signedInPost): Promise<SyncCommandReply> {
  const response = await post(body);
  return response.data ?? {};
}
