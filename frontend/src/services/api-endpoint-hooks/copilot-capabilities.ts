/**
 * What the service offers a record beyond plain answers: fast responses
 * (GET /copilot/fast_response_capabilities, POST
 * /copilot/fast_response_settings) and translation (GET
 * /copilot/translation_capabilities). The schemas say which replies count as
 * "offered" and "confirmed"; the features decide what a refusal means.
 */
import { z } from "@/lib/schema";
import { getJson, postJson, type EndpointClientOptions } from "./define-endpoint";

/** A capability reply: the protocol version the service speaks and whether the feature is on. */
export const capabilityReplySchema = z.object({ protocol_version: z.number(), available: z.boolean().catch(false) });
export type CapabilityReply = z.infer<typeof capabilityReplySchema>;

function clientOf(timeoutMs: number, signal: AbortSignal | undefined): EndpointClientOptions {
  return signal ? { timeout: timeoutMs, signal } : { timeout: timeoutMs };
}

/** The reply as a capability, or null when it is not one. */
async function getCapability(url: string, timeoutMs: number, signal: AbortSignal | undefined): Promise<CapabilityReply | null> {
  const reply = capabilityReplySchema.safeParse(await getJson<unknown>(url, undefined, clientOf(timeoutMs, signal)));
  return reply.success ? reply.data : null;
}

export function getFastResponseCapabilities(timeoutMs: number, signal?: AbortSignal): Promise<CapabilityReply | null> {
  return getCapability("/copilot/fast_response_capabilities", timeoutMs, signal);
}

export function getTranslationCapabilities(timeoutMs: number, signal?: AbortSignal): Promise<CapabilityReply | null> {
  return getCapability("/copilot/translation_capabilities", timeoutMs, signal);
}

/** A confirmed fast-response setting: no refusal code, the setting as it now is, any further fields kept. */
export const fastResponseSettingReplySchema = z.looseObject({
  code: z.union([z.literal(0), z.literal("0")]).optional(),
  record_id: z.number().optional(),
  fast_response: z.boolean(),
});
export type FastResponseSettingReply = z.infer<typeof fastResponseSettingReplySchema>;

/** The service's own text in a refusal. */
export const refusalMessageSchema = z.object({ message: z.string().min(1) });

export type FastResponseSettingOutcome = { confirmed: FastResponseSettingReply } | { refused: string | null };

/** Posts the setting; the reply is confirmed, or refused with the service's text when it gave one. */
export async function postFastResponseSetting(recordId: number, enabled: boolean, timeoutMs: number, signal?: AbortSignal): Promise<FastResponseSettingOutcome> {
  const body = await postJson<unknown, { record_id: number; fast_response: boolean }>(
    "/copilot/fast_response_settings",
    { record_id: recordId, fast_response: enabled },
    clientOf(timeoutMs, signal),
  );
  const confirmed = fastResponseSettingReplySchema.safeParse(body);
  if (confirmed.success && confirmed.data.fast_response === enabled) return { confirmed: confirmed.data };
  const refusal = refusalMessageSchema.safeParse(body);
  return { refused: refusal.success ? refusal.data.message : null };
}
