/**
 * The share page: the user's referral link, a ready-made share text and a
 * downloadable poster with the link's QR code. Guests see the sign-in state.
 */
import { Copy, Download, Gift, Loader2 } from "lucide-react";
import { QRCodeCanvas } from "qrcode.react";
import { Component, useCallback, useEffect, useRef, useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { Button, Card, CardContent, CardDescription, CardHeader, CardTitle, PageContainer, PageHeader, Skeleton } from "@/components/ui";
import { brandLogoLight } from "@/components/brand-logos";
import { copyText } from "@/components/markdown/copy-text";
import { useAuth } from "@/features/auth/auth-context";
import { SignInRequiredState } from "@/features/auth/sign-in-dialog";
import { useUserInfo, useUserReferralCode } from "@/services/api-endpoint-hooks";
import { referralCodePattern } from "@/services/referral-capture";
import { referralLink } from "./referral-link";
import { drawSharePoster, initialPosterHeight, posterFileName, posterWidth, type SharePosterTexts } from "./share-poster";

/** Time after the page (or the link, or the language) changed before the poster is drawn. */
const posterDrawDelayMs = 80;

/** A copy button: the icon gives way to a spinner while the text is written. */
function CopyButton({ text, label, success }: { text: string; label: string; success: string }) {
  const { t } = useTranslation();
  const [copying, setCopying] = useState(false);
  const copy = async () => {
    setCopying(true);
    try {
      if (await copyText(text)) toast.success(success);
      else toast.error(t("share.copyFailed"));
    } finally {
      setCopying(false);
    }
  };
  return (
    <Button type="button" variant="outline" disabled={copying} onClick={() => void copy()}>
      {copying ? <Loader2 className="animate-spin" /> : <Copy />}
      {label}
    </Button>
  );
}

function Section({ title, description, children, slot }: { title: string; description?: string; children: ReactNode; slot: string }) {
  return (
    <Card data-slot={slot}>
      <CardHeader>
        <CardTitle>{title}</CardTitle>
        {description && <CardDescription>{description}</CardDescription>}
      </CardHeader>
      <CardContent className="flex flex-col gap-3">{children}</CardContent>
    </Card>
  );
}

export function SharePage() {
  const { t, i18n } = useTranslation();
  const { isAuthenticated, isLoading } = useAuth();
  const user = useUserInfo({ query: { enabled: isAuthenticated } });
  const userId = isAuthenticated ? user.data?.user_id : undefined;
  const referral = useUserReferralCode(userId);
  // The link waits for the service's answer: a failed answer falls back to the user id.
  const loaded = userId !== undefined && !referral.isPending;
  const code = referral.isSuccess ? referral.data : undefined;
  // A code from the service is used only in the form a referral code has
  // (the one the capture of incoming links accepts); any other (one far too
  // long for a QR code, say) is refused, and so is a link the QR code cannot
  // hold: the page then shows a message instead of the link and the poster.
  const [qrFailed, setQrFailed] = useState(false);
  const usable = !code || referralCodePattern.test(code);
  const unavailable = loaded && (!usable || qrFailed);
  const ready = loaded && !unavailable;
  const link = referralLink(usable ? code : undefined, userId);
  useEffect(() => setQrFailed(false), [link]);
  const shareText = t("share.shareText.content", { link });

  const posterRef = useRef<HTMLCanvasElement>(null);
  const qrRef = useRef<HTMLCanvasElement>(null);
  const logoRef = useRef<HTMLImageElement>(null);

  const draw = useCallback((): boolean => {
    const poster = posterRef.current;
    const qr = qrRef.current;
    if (!ready || !poster || !qr) return false;
    const texts: SharePosterTexts = {
      brand: t("share.poster.brand"),
      badge: t("share.poster.badge"),
      headline: t("share.poster.headline"),
      body: t("share.poster.body"),
      benefitTitle: t("share.poster.benefitTitle"),
      benefitText: t("share.poster.benefitText"),
      scanTitle: t("share.poster.scanTitle"),
      scanTip: t("share.poster.scanTip"),
    };
    drawSharePoster(poster, qr, logoRef.current, texts, link);
    return true;
    // The language is named on its own: `t` may keep its identity when it changes.
  }, [ready, link, t, i18n.language]);

  const drawQuietly = useCallback(() => {
    try {
      draw();
    } catch (error) {
      console.warn("海报绘制失败:", error);
    }
  }, [draw]);

  useEffect(() => {
    if (!ready) return;
    const timer = window.setTimeout(drawQuietly, posterDrawDelayMs);
    return () => window.clearTimeout(timer);
  }, [ready, drawQuietly]);

  const download = () => {
    try {
      if (!draw()) throw new Error("The poster is not ready");
      const anchor = document.createElement("a");
      anchor.href = posterRef.current!.toDataURL("image/png");
      anchor.download = posterFileName;
      document.body.appendChild(anchor);
      anchor.click();
      anchor.remove();
      toast.success(t("share.poster.downloadSuccess"));
    } catch {
      toast.error(t("share.poster.downloadFailed"));
    }
  };

  const header = <PageHeader icon={<Gift />} title={t("share.title")} description={t("share.description")} />;
  if (!isAuthenticated) {
    return (
      <PageContainer data-slot="share-page">
        {header}
        {!isLoading && <SignInRequiredState title={t("auth.loginRequired")} description={t("auth.loginDescription")} actionLabel={t("auth.loginAction")} />}
      </PageContainer>
    );
  }

  return (
    <PageContainer data-slot="share-page" className="pb-24 md:pb-8">
      {header}
      <div className="grid gap-6 lg:grid-cols-[minmax(0,1fr)_minmax(0,26rem)]">
        <div className="flex min-w-0 flex-col gap-6">
          <Section title={t("share.shareInstructions")} slot="share-link">
            {unavailable ? (
              <p role="alert" className="rounded-md border border-destructive/40 px-3 py-2 text-sm text-destructive" data-slot="share-link-unavailable">
                {t("share.linkUnavailable")}
              </p>
            ) : ready ? (
              <p className="rounded-md border bg-muted/40 px-3 py-2 font-mono text-sm break-all" data-slot="share-link-text">
                {link}
              </p>
            ) : (
              <Skeleton className="h-10" />
            )}
            <div>
              <CopyButtonWhenReady ready={ready} text={link} label={t("share.copyLink")} success={t("share.copySuccess")} />
            </div>
          </Section>
          {!unavailable && (
            <Section title={t("share.shareText.title")} description={t("share.shareText.description")} slot="share-text">
              {ready ? <p className="rounded-md border bg-muted/40 px-3 py-2 text-sm whitespace-pre-line break-words" data-slot="share-text-content">{shareText}</p> : <Skeleton className="h-20" />}
              <div>
                <CopyButtonWhenReady ready={ready} text={shareText} label={t("share.copyShareText")} success={t("share.copyShareTextSuccess")} />
              </div>
            </Section>
          )}
        </div>
        {!unavailable && (
          <Section title={t("share.poster.title")} description={t("share.poster.description")} slot="share-poster">
            <canvas ref={posterRef} width={posterWidth} height={initialPosterHeight} className="h-auto w-full rounded-lg border" aria-label={t("share.poster.title")} data-slot="share-poster-canvas" />
            <Button type="button" disabled={!ready} onClick={download}>
              <Download />
              {t("share.poster.download")}
            </Button>
          </Section>
        )}
      </div>
      {ready && (
        <QrCodeGuard onFailure={() => setQrFailed(true)}>
          <QRCodeCanvas ref={qrRef} value={link} size={256} marginSize={2} className="hidden" aria-hidden="true" />
        </QrCodeGuard>
      )}
      {/* The poster's card is white: the light-background wordmark. */}
      <img ref={logoRef} src={brandLogoLight} alt="" hidden onLoad={drawQuietly} />
    </PageContainer>
  );
}

function CopyButtonWhenReady({ ready, ...props }: { ready: boolean; text: string; label: string; success: string }) {
  if (!ready)
    return (
      <Button type="button" variant="outline" disabled>
        <Copy />
        {props.label}
      </Button>
    );
  return <CopyButton {...props} />;
}

/** Renders nothing, and reports it, when the QR code cannot hold the link. */
class QrCodeGuard extends Component<{ children: ReactNode; onFailure: () => void }, { failed: boolean }> {
  override state = { failed: false };
  static getDerivedStateFromError() {
    return { failed: true };
  }
  override componentDidCatch(error: unknown) {
    console.warn("The referral link does not fit a QR code:", error);
    this.props.onFailure();
  }
  override render() {
    return this.state.failed ? null : this.props.children;
  }
}
