/**
 * The desktop client's download page: the installers of "latest.json" in the
 * release folder (validated as a whole before anything is offered), why the
 * client helps, and how to install it.
 */
import { useQuery } from "@tanstack/react-query";
import { AlertCircle, Apple, Download, Monitor } from "lucide-react";
import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { Alert, AlertDescription, AlertTitle, Button, Card, CardContent, CardDescription, CardHeader, CardTitle, PageContainer, Skeleton } from "@/components/ui";
import { ContactSupportDialog } from "@/components/contact-support-dialog";
import { formatReleaseDate, loadReleaseManifest } from "./load-release";
import { releaseBaseUrl, type ReleaseArtifact } from "./release-manifest";

function PlatformTile({ icon, name, artifact, downloadLabel, supportLine, missingLine, slot }: {
  icon: ReactNode;
  name: string;
  artifact: ReleaseArtifact | undefined;
  downloadLabel: string;
  supportLine: string;
  missingLine: string;
  slot: string;
}) {
  return (
    <div className="flex flex-col gap-3 rounded-xl border p-4" data-slot={slot}>
      <div className="flex items-center gap-2 font-semibold [&_svg]:size-5">
        {icon}
        {name}
      </div>
      {artifact ? (
        <>
          <Button asChild>
            {/* A new window without opener or referrer: the installer's host never sees this page. */}
            <a href={artifact.url} target="_blank" rel="noopener noreferrer">
              <Download />
              {downloadLabel}
            </a>
          </Button>
          <p className="text-xs text-muted-foreground">{supportLine}</p>
        </>
      ) : (
        <p className="text-sm text-muted-foreground">{missingLine}</p>
      )}
    </div>
  );
}

function Steps({ title, prefix }: { title: string; prefix: "clientDownload.installation.windows" | "clientDownload.installation.macos" }) {
  const { t } = useTranslation();
  const steps =
    prefix === "clientDownload.installation.windows"
      ? [
          [t("clientDownload.installation.windows.step1.title"), t("clientDownload.installation.windows.step1.description")],
          [t("clientDownload.installation.windows.step2.title"), t("clientDownload.installation.windows.step2.description")],
          [t("clientDownload.installation.windows.step3.title"), t("clientDownload.installation.windows.step3.description")],
          [t("clientDownload.installation.windows.step4.title"), t("clientDownload.installation.windows.step4.description")],
        ]
      : [
          [t("clientDownload.installation.macos.step1.title"), t("clientDownload.installation.macos.step1.description")],
          [t("clientDownload.installation.macos.step2.title"), t("clientDownload.installation.macos.step2.description")],
          [t("clientDownload.installation.macos.step3.title"), t("clientDownload.installation.macos.step3.description")],
          [t("clientDownload.installation.macos.step4.title"), t("clientDownload.installation.macos.step4.description")],
        ];
  return (
    <section className="flex flex-col gap-3">
      <h3 className="font-semibold">{title}</h3>
      <ol className="flex flex-col gap-3">
        {steps.map(([stepTitle, description], index) => (
          <li key={stepTitle} className="flex gap-3">
            <span className="flex size-6 shrink-0 items-center justify-center rounded-full bg-primary text-xs font-semibold text-primary-foreground">{index + 1}</span>
            <span>
              <span className="block text-sm font-medium">{stepTitle}</span>
              <span className="block text-sm text-muted-foreground">{description}</span>
            </span>
          </li>
        ))}
      </ol>
    </section>
  );
}

export function ClientDownloadPage() {
  const { t } = useTranslation();
  // Read once per visit of the page: no retries, no refresh on focus.
  const release = useQuery({
    queryKey: ["client-download", "latest", releaseBaseUrl],
    queryFn: ({ signal }) => loadReleaseManifest(t("clientDownload.loading.fetchError"), releaseBaseUrl, fetch, signal),
    retry: false,
    staleTime: 0,
    gcTime: 0,
    refetchOnWindowFocus: false,
    refetchOnReconnect: false,
  });

  let downloads: ReactNode;
  if (release.isPending) {
    downloads = (
      <Card data-slot="client-download-loading">
        <CardContent className="flex flex-col gap-3 pt-6">
          <Skeleton className="h-6 w-48" />
          <Skeleton className="h-4 w-32" />
          <div className="grid gap-4 md:grid-cols-2">
            <Skeleton className="h-28" />
            <Skeleton className="h-28" />
          </div>
        </CardContent>
      </Card>
    );
  } else if (release.isError) {
    const error = release.error;
    const message = error instanceof Error && error.message ? error.message : t("clientDownload.loading.fetchFailed");
    downloads = (
      <Alert variant="destructive" data-slot="client-download-error">
        <AlertCircle />
        <AlertTitle>{t("clientDownload.loading.error")}</AlertTitle>
        <AlertDescription>{message}</AlertDescription>
      </Alert>
    );
  } else {
    const manifest = release.data;
    downloads = (
      <Card data-slot="client-download-release">
        <CardHeader>
          <CardTitle>{t("clientDownload.downloadTitle", { version: manifest.version })}</CardTitle>
          <CardDescription>{t("clientDownload.releaseDate", { date: formatReleaseDate(manifest.pub_date) })}</CardDescription>
        </CardHeader>
        <CardContent className="flex flex-col gap-4">
          <section>
            <h3 className="text-sm font-semibold">{t("clientDownload.updateContent")}</h3>
            <p className="text-sm whitespace-pre-line text-muted-foreground" data-slot="client-download-notes">
              {manifest.notes}
            </p>
          </section>
          <div className="grid gap-4 md:grid-cols-2">
            <PlatformTile
              slot="client-download-windows"
              icon={<Monitor />}
              name={t("clientDownload.windows")}
              artifact={manifest.platforms["windows-x86_64"]}
              downloadLabel={t("clientDownload.windowsDownload")}
              supportLine={t("clientDownload.windowsSupport")}
              missingLine={t("clientDownload.noWindowsVersion")}
            />
            <PlatformTile
              slot="client-download-mac"
              icon={<Apple />}
              name={t("clientDownload.macos")}
              artifact={manifest.platforms["darwin-universal"]}
              downloadLabel={t("clientDownload.macDownload")}
              supportLine={t("clientDownload.macSupport")}
              missingLine={t("clientDownload.macComingSoon")}
            />
          </div>
          <div className="flex flex-wrap items-center justify-between gap-2">
            <p className="text-xs text-muted-foreground">{t("clientDownload.support")}</p>
            <ContactSupportDialog />
          </div>
        </CardContent>
      </Card>
    );
  }

  const reasons = [
    [t("clientDownload.whyClient.screenshot.title"), t("clientDownload.whyClient.screenshot.description")],
    [t("clientDownload.whyClient.stability.title"), t("clientDownload.whyClient.stability.description")],
    [t("clientDownload.whyClient.notifications.title"), t("clientDownload.whyClient.notifications.description")],
    [t("clientDownload.whyClient.privacy.title"), t("clientDownload.whyClient.privacy.description")],
  ];

  return (
    <PageContainer data-slot="client-download-page" className="pb-24 md:pb-8">
      <h1 className="hidden text-2xl font-semibold md:block">{t("clientDownload.title")}</h1>
      {downloads}
      <Card>
        <CardHeader>
          <CardTitle>{t("clientDownload.whyClient.title")}</CardTitle>
          <CardDescription>{t("clientDownload.whyClient.description")}</CardDescription>
        </CardHeader>
        <CardContent>
          <ul className="grid gap-4 sm:grid-cols-2">
            {reasons.map(([title, description]) => (
              <li key={title} className="rounded-lg border p-3">
                <p className="text-sm font-medium">{title}</p>
                <p className="text-sm text-muted-foreground">{description}</p>
              </li>
            ))}
          </ul>
        </CardContent>
      </Card>
      <Card>
        <CardHeader>
          <CardTitle>{t("clientDownload.installation.title")}</CardTitle>
          <CardDescription>{t("clientDownload.installation.description")}</CardDescription>
        </CardHeader>
        <CardContent className="flex flex-col gap-6">
          <div className="grid gap-6 md:grid-cols-2">
            <Steps title={t("clientDownload.installation.windows.title")} prefix="clientDownload.installation.windows" />
            <Steps title={t("clientDownload.installation.macos.title")} prefix="clientDownload.installation.macos" />
          </div>
          <div className="rounded-lg border border-primary/30 bg-primary/5 p-3 text-sm">
            <p className="font-medium">{t("clientDownload.installation.tips.title")}</p>
            <p className="text-muted-foreground">{t("clientDownload.installation.tips.content")}</p>
          </div>
          <p className="text-sm text-muted-foreground">{t("clientDownload.installation.afterInstall")}</p>
        </CardContent>
      </Card>
    </PageContainer>
  );
}
