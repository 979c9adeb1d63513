/**
 * The sync viewer ("/sync/:recordId"): what a phone or a second browser
 * opens from the viewer link. It runs without the application's shell, with
 * its own server-state cache and an HTTP client that carries only the link's
 * short token. The page sends no referrer, so the link (and its token) never
 * leaves with a request or an image.
 */
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { useParams, useSearchParams } from "react-router";
import { Loader2 } from "lucide-react";
import { useSnapshot } from "@/lib/snapshot-store";
import { SYNC_COMMAND_PATH } from "@/services/sync/sync-command";
import { TranslationProvider, type TranslationRecord } from "@/features/translation";
import { createShortTokenClient, SHORT_TOKEN_HEADER } from "./short-token-client";
import { SyncViewerController, type ScrollCommand } from "./sync-viewer-controller";
import { AccessRestricted, ExpiredBox, notify, SyncViewerView } from "./sync-viewer-view";
import { translationUpdateEvent } from "@/features/translation/translation-event";

function useNoReferrer(): void {
  useLayoutEffect(() => {
    const meta = document.createElement("meta");
    meta.name = "referrer";
    meta.content = "no-referrer";
    document.head.prepend(meta);
    return () => meta.remove();
  }, []);
}

function Viewer({ recordId, token }: { recordId: string; token: string }) {
  const { t } = useTranslation();
  const [queryClient] = useState(() => new QueryClient({ defaultOptions: { queries: { retry: false, refetchOnWindowFocus: false } } }));
  const http = useMemo(() => createShortTokenClient(token), [token]);
  const scrollRef = useRef<((command: ScrollCommand) => void) | null>(null);
  // The record as last read: its translation settings and stored translations.
  const [translationRecord, setTranslationRecord] = useState<TranslationRecord | null>(null);
  const controller = useMemo(
    () =>
      new SyncViewerController({
        recordId,
        token,
        getDetail: (options) =>
          queryClient.fetchQuery({
            queryKey: ["sync-viewer", "detail", recordId, options?.timeoutMs ?? 0, Date.now()],
            queryFn: async () => {
              const data = (await http.get("/copilot/detail", { params: { record_id: recordId }, timeout: options?.timeoutMs ?? 0 })).data;
              if (data && typeof data === "object") setTranslationRecord(data as TranslationRecord);
              return data;
            },
            gcTime: 0,
          }),
        postCommand: async (body) => (await http.post(SYNC_COMMAND_PATH, body)).data ?? {},
        notify,
        scroll: (command) => scrollRef.current?.(command),
        translationUpdate: (detail) => window.dispatchEvent(new CustomEvent(translationUpdateEvent, { detail })),
      }),
    [recordId, token, http, queryClient],
  );
  useEffect(() => {
    void controller.start();
    return () => controller.dispose();
  }, [controller]);
  const s = useSnapshot(controller.store);
  const imageHeaders = useMemo(() => ({ [SHORT_TOKEN_HEADER]: token }), [token]);

  let body;
  if (s.expired) body = <ExpiredBox />;
  else if (s.invalid) body = <AccessRestricted />;
  else if (s.loading)
    body = (
      <div className="flex min-h-dvh items-center justify-center gap-2 text-sm text-muted-foreground" data-slot="viewer-loading">
        <Loader2 className="size-5 animate-spin" aria-hidden />
        {t("interfaceText.loadingSession")}
      </div>
    );
  else body = <SyncViewerView controller={controller} imageHeaders={imageHeaders} scrollRef={scrollRef} />;
  // The viewer shows the translations the sync connection relays; it never requests any.
  return (
    <QueryClientProvider client={queryClient}>
      <TranslationProvider record={translationRecord} recordId={Number(recordId)} active={false} viewer>
        {body}
      </TranslationProvider>
    </QueryClientProvider>
  );
}

export function SyncViewerPage() {
  useNoReferrer();
  const { recordId = "" } = useParams();
  const [search] = useSearchParams();
  const token = search.get("token") ?? "";
  if (!token || !recordId) return <AccessRestricted />;
  return <Viewer key={`${recordId}`} recordId={recordId} token={token} />;
}
