/**
 * React adapters of the session page's controls: the tool switches (one
 * store per page) and the record's fast-response switch over the cached
 * record.
 */
import { useQueryClient } from "@tanstack/react-query";
import { useRef, useState, useSyncExternalStore } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { uiKey, type UiTextKey } from "@/i18n";
import { getCopilotDetailQueryKey, type SessionRecordDetail } from "@/services/api-endpoint-hooks";
import { displayErrorMessageOr } from "@/services/error-messages";
import { FastResponseToggle, FastResponseUnavailableError, type FastResponseContext } from "./fast-response";
import { ToolSwitches, type ToolSwitchState } from "./tool-switches";

export interface UseToolSwitchesOptions {
  /** Aborts every early answer (web search, calculator or code interpreter turned on). */
  onAbortEarlyAnswers(): void;
}

export function useToolSwitches(options: UseToolSwitchesOptions): { switches: ToolSwitches; state: ToolSwitchState } {
  const { t } = useTranslation();
  const latest = useRef({ options, t });
  latest.current = { options, t };
  const [switches] = useState(
    () =>
      new ToolSwitches({
        onAbortEarlyAnswers: () => latest.current.options.onAbortEarlyAnswers(),
        onNotice: (key: UiTextKey) => toast.info(latest.current.t(key)),
      }),
  );
  const state = useSyncExternalStore(switches.subscribe, switches.getSnapshot);
  return { switches, state };
}

const fastResponseUnavailableKey = uiKey("interview.fastResponse.unavailable");

export interface FastResponseApi {
  enabled: boolean;
  pending: boolean;
  toggle(): void;
}

/** The record's fast-response switch; `context` is read at the moment of the click. */
export function useFastResponse(context: FastResponseContext): FastResponseApi {
  const { t } = useTranslation();
  const queryClient = useQueryClient();
  const latest = useRef({ context, t });
  latest.current = { context, t };
  const [toggle] = useState(
    () =>
      new FastResponseToggle({
        mergeReply: (reply) => {
          const key = getCopilotDetailQueryKey(latest.current.context.recordId);
          queryClient.setQueryData<SessionRecordDetail>(key, (old) => (old ? { ...old, info: { ...old.info, ...reply } } : old));
        },
        onFailure: (error) => {
          const { t: translate } = latest.current;
          const unavailable = translate(fastResponseUnavailableKey);
          const text = error instanceof FastResponseUnavailableError || !(error instanceof Error) ? unavailable : displayErrorMessageOr(error, unavailable);
          toast.error(text);
        },
        refetch: async () => void (await queryClient.refetchQueries({ queryKey: getCopilotDetailQueryKey(latest.current.context.recordId) })),
      }),
  );
  const pending = useSyncExternalStore(toggle.subscribe, toggle.isPending);
  return { enabled: context.enabled, pending, toggle: () => void toggle.toggle(latest.current.context) };
}
