import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { getAuthToken } from "@/services/auth-token-store";
import { getAppConfig, SESSION_TOKEN_HEADER } from "@/services/api-client";

/** Undoes the escapes a tool image address may arrive with ("\\u0026", "&amp;"). */
export function cleanToolImageUrl(value: string): string {
  return value.trim().replace(/\\{1,2}u0026/g, "&").replace(/&amp;/g, "&");
}

export function toolImageProxyUrl(value: string, baseUrl = getAppConfig().API_BASE_URL): string {
  return `${baseUrl}/copilot/tool_image?url=${encodeURIComponent(cleanToolImageUrl(value))}`;
}

export interface ToolImagePreviewProps {
  url: string;
  /** Further request headers (the sync viewer's short token). */
  extraHeaders?: Record<string, string>;
  className?: string;
}

/** A result image of a tool, fetched through the service (it carries the session token). */
export function ToolImagePreview({ url, extraHeaders, className }: ToolImagePreviewProps) {
  const { t } = useTranslation();
  const [state, setState] = useState<{ kind: "loading" } | { kind: "ready"; objectUrl: string } | { kind: "failed" }>({ kind: "loading" });
  const headersKey = JSON.stringify(extraHeaders ?? {});

  useEffect(() => {
    const controller = new AbortController();
    let objectUrl: string | null = null;
    setState({ kind: "loading" });
    const token = getAuthToken();
    fetch(toolImageProxyUrl(url), {
      headers: { ...(token ? { [SESSION_TOKEN_HEADER]: token } : {}), ...(JSON.parse(headersKey) as Record<string, string>) },
      credentials: "include",
      signal: controller.signal,
    })
      .then(async (response) => {
        if (!response.ok) throw new Error(`tool image ${response.status}`);
        const blob = await response.blob();
        objectUrl = URL.createObjectURL(blob);
        setState({ kind: "ready", objectUrl });
      })
      .catch(() => {
        if (!controller.signal.aborted) setState({ kind: "failed" });
      });
    return () => {
      controller.abort();
      if (objectUrl) URL.revokeObjectURL(objectUrl);
    };
  }, [url, headersKey]);

  if (state.kind === "loading") return <div className="text-xs text-muted-foreground">{t("interview.detail.toolTrace.imagePreviewLoading")}</div>;
  if (state.kind === "failed") return <div className="text-xs text-muted-foreground">{t("interview.detail.toolTrace.imagePreviewUnavailable")}</div>;
  return <img src={state.objectUrl} alt="" className={className ?? "mt-1 max-h-48 max-w-full rounded border border-border"} />;
}
