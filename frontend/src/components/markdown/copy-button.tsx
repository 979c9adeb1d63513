import { Check, Copy } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { Button, mergeClassNames } from "@/components/ui";
import { copyText } from "./copy-text";

export const copiedStateMs = 2000;

export interface CopyButtonProps {
  text: string;
  className?: string;
  /** Called with the result, instead of the default failure toast. */
  onCopied?: (ok: boolean) => void;
}

/** Copies its text; shows "copied" for two seconds after success. */
export function CopyButton({ text, className, onCopied }: CopyButtonProps) {
  const { t } = useTranslation();
  const [copying, setCopying] = useState(false);
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => {
    if (timer.current) clearTimeout(timer.current);
  }, []);

  const copy = async () => {
    setCopying(true);
    const ok = await copyText(text);
    setCopying(false);
    if (onCopied) onCopied(ok);
    else if (!ok) toast.error(t("common.copyFailed"));
    if (!ok) return;
    setCopied(true);
    if (timer.current) clearTimeout(timer.current);
    timer.current = setTimeout(() => setCopied(false), copiedStateMs);
  };

  const label = copied ? t("common.copied") : t("common.copy");
  return (
    <Button
      type="button"
      variant="ghost"
      size="sm"
      className={mergeClassNames("h-7 gap-1 px-2 text-xs md:h-7", className)}
      disabled={copying || text === ""}
      onClick={() => void copy()}
      aria-label={label}
      title={label}
    >
      {copied ? <Check className="size-3.5" /> : <Copy className="size-3.5" />}
      <span>{label}</span>
    </Button>
  );
}
