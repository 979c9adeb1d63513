import { useQuery } from "@tanstack/react-query";
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { getToolImage, getToolImageQueryKey } from "@/services/api-endpoint-hooks";

export interface ToolImagePreviewProps {
  url: string;
  /** Further request headers (the sync viewer's short token). */
  extraHeaders?: Record<string, string>;
  className?: string;
}

/** A page address for the image while it is shown; revoked when the image changes or the preview unmounts. */
function useObjectUrl(blob: Blob | undefined): string | null {
  const [objectUrl, setObjectUrl] = useState<string | null>(null);
  useEffect(() => {
    if (!blob) {
      setObjectUrl(null);
      return;
    }
    const address = URL.createObjectURL(blob);
    setObjectUrl(address);
    return () => URL.revokeObjectURL(address);
  }, [blob]);
  return objectUrl;
}

/** A result image of a tool, fetched through the service (it carries the session token). */
export function ToolImagePreview({ url, extraHeaders, className }: ToolImagePreviewProps) {
  const { t } = useTranslation();
  const image = useQuery({
    queryKey: getToolImageQueryKey(url, extraHeaders),
    queryFn: ({ signal }) => getToolImage(url, extraHeaders, signal),
  });
  const objectUrl = useObjectUrl(image.data);

  if (image.isError) return <div className="text-xs text-muted-foreground">{t("interview.detail.toolTrace.imagePreviewUnavailable")}</div>;
  if (!objectUrl) return <div className="text-xs text-muted-foreground">{t("interview.detail.toolTrace.imagePreviewLoading")}</div>;
  return <img src={objectUrl} alt="" className={className ?? "mt-1 max-h-48 max-w-full rounded border border-border"} />;
}
