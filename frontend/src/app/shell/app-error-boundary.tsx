/**
 * The error page of the shell: catches errors thrown while rendering any
 * page and shows a full-window fallback with the support address and the
 * error's details. A 401 from the service instead signs the user out and
 * loads "/home".
 */
import { AlertTriangleIcon, CopyIcon } from "lucide-react";
import { Component, useEffect, useState, type ErrorInfo as ReactErrorInfo, type ReactNode } from "react";
import { useRouteError } from "react-router";
import { Button, Card, CardContent, CardHeader, CardTitle } from "@/components/ui";
import { ERROR_REPORT_EMAIL } from "@/config/app-config";
import { pageNavigation } from "@/lib/page-navigation";
import { hasHttpStatus, isHttpClientError } from "@/services/api-client";
import { clearSession } from "@/services/auth-token-store";

export const KEYCHAIN_SIGN_OUT_WARNING = "Unlock the system keychain and retry sign out.";

/** Query keys of an address that carry secrets; "Copy details" never copies their values. */
const SECRET_QUERY_KEYS = ["token", "google_transaction"] as const;

/** The address with the values of secret query parameters replaced. */
export function redactPageAddress(address: string): string {
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    return address;
  }
  let changed = false;
  for (const key of SECRET_QUERY_KEYS) {
    if (url.searchParams.has(key)) {
      url.searchParams.set(key, "[redacted]");
      changed = true;
    }
  }
  return changed ? url.toString() : address;
}

function textOf(value: unknown): string {
  if (value instanceof Error) return value.message;
  if (typeof value === "string") return value;
  try {
    return String(value);
  } catch {
    return "";
  }
}

/**
 * One line describing the error: for an HTTP error of the service client
 * "[kind] status METHOD url - message" (a missing part leaves its place
 * empty), trimmed; for any other error its message, or its text form.
 */
export function errorDetailLine(error: unknown): string {
  if (isHttpClientError(error)) {
    const body = error.response?.data;
    const serviceMessage =
      body !== null && typeof body === "object" && typeof (body as { message?: unknown }).message === "string" ? (body as { message: string }).message : "";
    const config = error.config;
    let url = "";
    if (config) {
      try {
        url = new URL(config.url ?? "", config.baseURL ?? undefined).toString();
      } catch {
        url = config.url ?? "";
      }
    }
    return [`[${error.code ?? error.name}]`, error.response?.status ?? "", (config?.method ?? "").toUpperCase(), url, "-", serviceMessage || error.message].join(" ").trim();
  }
  if (error instanceof Error) return error.message;
  return textOf(error);
}

function stackOf(error: unknown): string {
  return error instanceof Error && typeof error.stack === "string" ? error.stack : "";
}

/** The text "Copy details" writes to the clipboard. */
export function errorReport(error: unknown, pageAddress: string, now: Date = new Date()): string {
  const lines = [`Page: ${redactPageAddress(pageAddress)}`, `Time: ${now.toISOString()}`, `Error: ${errorDetailLine(error)}`];
  const stack = stackOf(error);
  if (stack) lines.push(`Stack:\n${stack}`);
  return lines.join("\n");
}

function FallbackPage({ error }: { error: unknown }) {
  const [expanded, setExpanded] = useState(false);
  const detail = errorDetailLine(error);
  const stack = stackOf(error);
  const mail = (
    <a className="font-medium text-primary underline-offset-4 hover:underline" href={`mailto:${ERROR_REPORT_EMAIL}`}>
      {ERROR_REPORT_EMAIL}
    </a>
  );
  const copy = () => {
    void navigator.clipboard?.writeText(errorReport(error, window.location.href)).catch(() => {});
  };
  return (
    <div role="alert" data-slot="app-error-fallback" className="flex min-h-[var(--app-viewport-height)] w-full items-center justify-center bg-background p-4">
      <div className="flex w-full max-w-xl flex-col items-center gap-4 text-center">
        <div className="flex size-14 items-center justify-center rounded-full bg-destructive/10 text-destructive">
          <AlertTriangleIcon aria-hidden="true" className="size-7" />
        </div>
        <h1 className="text-2xl font-semibold tracking-tight">Something went wrong</h1>
        <p className="text-sm text-muted-foreground">
          If the issue keeps happening, email us at {mail}.
        </p>
        <div className="rounded-lg border px-4 py-2 text-sm">
          <span className="text-muted-foreground">Support email</span> {mail}
        </div>
        <div className="flex gap-2">
          <Button type="button" onClick={() => pageNavigation.reload()}>
            Retry
          </Button>
          <Button type="button" variant="outline" onClick={() => pageNavigation.load("/")}>
            Go Home
          </Button>
        </div>
        <Card className="w-full text-left">
          <CardHeader className="flex flex-row items-center justify-between gap-2">
            <CardTitle className="text-base">Error details</CardTitle>
            <div className="flex gap-2">
              <Button type="button" size="sm" variant="outline" onClick={copy}>
                <CopyIcon aria-hidden="true" />
                Copy details
              </Button>
              <Button type="button" size="sm" variant="ghost" onClick={() => setExpanded((value) => !value)} aria-expanded={expanded}>
                {expanded ? "Collapse" : "Expand"}
              </Button>
            </div>
          </CardHeader>
          <CardContent>
            <p className="font-mono text-xs break-all" data-slot="error-detail-line">
              {detail}
            </p>
            {expanded && stack && <pre className="mt-3 max-h-64 overflow-auto text-xs whitespace-pre-wrap">{stack}</pre>}
          </CardContent>
        </Card>
      </div>
    </div>
  );
}

/**
 * The fallback for a caught error. A 401 of the service client signs out and
 * loads "/home" without drawing anything; when the sign-out cannot finish
 * (the native store refuses), the page is drawn after all rather than left
 * blank.
 */
export function AppErrorFallback({ error }: { error: unknown }) {
  const unauthorized = isHttpClientError(error) && hasHttpStatus(error, 401);
  const [signOutFailed, setSignOutFailed] = useState(false);

  useEffect(() => {
    if (!unauthorized) return;
    let active = true;
    clearSession().then(
      () => pageNavigation.load("/home"),
      () => {
        console.warn(KEYCHAIN_SIGN_OUT_WARNING);
        if (active) setSignOutFailed(true);
      },
    );
    return () => {
      active = false;
    };
  }, [unauthorized]);

  if (unauthorized && !signOutFailed) return null;
  return <FallbackPage error={error} />;
}

/** The router's error element: the same fallback for errors of loaders, actions and routes. */
export function RouteErrorFallback() {
  return <AppErrorFallback error={useRouteError()} />;
}

interface BoundaryState {
  error: unknown;
  failed: boolean;
}

export class AppErrorBoundary extends Component<{ children: ReactNode }, BoundaryState> {
  override state: BoundaryState = { error: null, failed: false };

  static getDerivedStateFromError(error: unknown): BoundaryState {
    return { error, failed: true };
  }

  override componentDidCatch(_error: unknown, _info: ReactErrorInfo): void {
    // The fallback shows the error; nothing is reported elsewhere.
  }

  override render() {
    if (this.state.failed) return <AppErrorFallback error={this.state.error} />;
    return this.props.children;
  }
}
