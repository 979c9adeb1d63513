/**
 * The sign-in card: "Continue with Google", or an e-mail address, a bot
 * check and a six-digit code. Every action starts a new attempt; an answer
 * that arrives for an older attempt, or after the card closed, changes
 * nothing.
 */
import { zodResolver } from "@hookform/resolvers/zod";
import { useEffect, useRef, useState } from "react";
import { useForm } from "react-hook-form";
import { z } from "@/lib/schema";
import { Button, Form, FormControl, FormField, FormItem, FormLabel, FormMessage, Input, mergeClassNames } from "@/components/ui";
import { getAppConfig, TURNSTILE_SCRIPT_ORIGIN, TURNSTILE_SITE_KEY } from "@/config/app-config";
import { pageNavigation } from "@/lib/page-navigation";
import { isDesktopRuntime } from "@/native";
import { saveAuthToken } from "@/services/auth-token-store";
import { signInFailedMessage, useSendSignInCode, useVerifySignInCode } from "./post-auth";
import { getReferralCode } from "@/services/referral-capture";
import { SignInVerification, verificationRetryMessage, type VerificationState } from "@/features/auth/sign-in-verification";
import { useGoogleSignIn } from "@/features/auth/use-google-sign-in";
import { brandLogoDark, brandLogoLight } from "@/components/brand-logos";

export const RESEND_COUNTDOWN_SECONDS = 60;
export const CODE_SENT_STATUS = "Code sent. Check your email.";
const TRY_AGAIN = "Please try again.";
export const EMAIL_REQUIRED_MESSAGE = "Enter your email address.";
export const CODE_FORM_MESSAGE = "Enter the 6-digit code from the email.";

const emailSchema = z.string().trim().min(1, EMAIL_REQUIRED_MESSAGE).max(254).pipe(z.email(EMAIL_REQUIRED_MESSAGE));
/** Asking for a code needs the address; signing in needs the six digits too. */
const sendCodeSchema = z.object({ email: emailSchema, code: z.string() });
const verifySchema = z.object({ email: emailSchema, code: z.string().trim().regex(/^[0-9]{6}$/, CODE_FORM_MESSAGE) });
type SignInValues = z.infer<typeof verifySchema>;
const sendCodeResolver = zodResolver(sendCodeSchema);
const verifyResolver = zodResolver(verifySchema);

function messageOf(error: unknown): string {
  if (error instanceof Error) return error.message;
  return typeof error === "string" ? error : "";
}

/** Google's "G" in its four colours. */
function GoogleMark() {
  return (
    <svg viewBox="0 0 24 24" aria-hidden="true" className="size-4">
      <path fill="#4285F4" d="M23.5 12.3c0-.8-.1-1.6-.2-2.3H12v4.4h6.5a5.6 5.6 0 0 1-2.4 3.6v3h3.9c2.2-2.1 3.5-5.1 3.5-8.7z" />
      <path fill="#34A853" d="M12 24c3.2 0 6-1.1 8-2.9l-3.9-3c-1.1.7-2.5 1.2-4.1 1.2-3.1 0-5.8-2.1-6.7-5H1.3v3.1A12 12 0 0 0 12 24z" />
      <path fill="#FBBC05" d="M5.3 14.3a7.2 7.2 0 0 1 0-4.6V6.6H1.3a12 12 0 0 0 0 10.8l4-3.1z" />
      <path fill="#EA4335" d="M12 4.8c1.8 0 3.3.6 4.6 1.8l3.4-3.4A12 12 0 0 0 1.3 6.6l4 3.1c.9-2.9 3.6-4.9 6.7-4.9z" />
    </svg>
  );
}

export function SignInCard({ className }: { className?: string }) {
  const [codeSent, setCodeSent] = useState(false);
  const codeSentRef = useRef(false);
  codeSentRef.current = codeSent;
  const form = useForm<SignInValues>({
    // The step decides what is checked: the code only once it has been sent.
    resolver: (values, context, options) => (codeSentRef.current ? verifyResolver : sendCodeResolver)(values, context, options),
    defaultValues: { email: "", code: "" },
  });
  const sendRequest = useSendSignInCode();
  const verifyRequest = useVerifySignInCode();
  const [busy, setBusy] = useState(false);
  const [status, setStatus] = useState("");
  const [error, setError] = useState("");
  const [resendSeconds, setResendSeconds] = useState(0);
  const [check, setCheck] = useState<VerificationState>({ error: "", interactive: false });

  const containerRef = useRef<HTMLDivElement>(null);
  const verificationRef = useRef<SignInVerification | null>(null);
  const attemptRef = useRef(0);
  const unmountedRef = useRef(false);
  const sendingRef = useRef(false);
  // The running sign-in's check (false once replaced). A second submit can come
  // before the card re-renders with `busy`, which the submit handler reads; a
  // code is taken once, so one sign-in runs at a time.
  const verifyingRef = useRef<(() => boolean) | null>(null);

  useEffect(() => {
    const container = containerRef.current;
    if (!container) return;
    unmountedRef.current = false;
    let verification: SignInVerification | null = null;
    verification = new SignInVerification(container, {
      api: getAppConfig().API_BASE_URL,
      siteKey: TURNSTILE_SITE_KEY,
      scriptOrigin: TURNSTILE_SCRIPT_ORIGIN,
      desktop: isDesktopRuntime(),
      onState: (state) => {
        if (verificationRef.current === verification) setCheck(state);
      },
    });
    verificationRef.current = verification;
    return () => {
      unmountedRef.current = true;
      verificationRef.current = null;
      verification?.dispose();
    };
  }, []);

  useEffect(() => {
    if (resendSeconds <= 0) return;
    const timer = setTimeout(() => setResendSeconds((seconds) => Math.max(0, seconds - 1)), 1000);
    return () => clearTimeout(timer);
  }, [resendSeconds]);

  const startAttempt = () => {
    attemptRef.current += 1;
    const attempt = attemptRef.current;
    return () => attempt === attemptRef.current && !unmountedRef.current;
  };

  const google = useGoogleSignIn({ startAttempt, setBusy, setError, setStatus });

  const sendCode = async (email: string) => {
    if (sendingRef.current || check.interactive || check.error) return;
    const isCurrent = startAttempt();
    sendingRef.current = true;
    setBusy(true);
    setError("");
    try {
      const verification = verificationRef.current;
      if (!verification) throw new Error(verificationRetryMessage);
      const proof = await verification.take();
      if (!isCurrent()) return;
      await sendRequest.mutateAsync({ email, ...proof });
      if (!isCurrent()) return;
      setCodeSent(true);
      setResendSeconds(RESEND_COUNTDOWN_SECONDS);
      setStatus(CODE_SENT_STATUS);
    } catch (failure) {
      if (isCurrent()) setError(messageOf(failure) || TRY_AGAIN);
    } finally {
      if (isCurrent()) {
        sendingRef.current = false;
        setBusy(false);
      }
    }
  };

  const verify = async ({ email, code }: SignInValues) => {
    if (verifyingRef.current?.()) return;
    const isCurrent = startAttempt();
    verifyingRef.current = isCurrent;
    setBusy(true);
    setError("");
    try {
      const reply = await verifyRequest.mutateAsync({ email, code, inviter: getReferralCode() });
      if (!isCurrent()) return;
      // A 202 (null) is no sign-in yet.
      if (!reply) throw new Error(signInFailedMessage);
      await saveAuthToken(reply.token);
      // Signed in: the whole front end starts afresh (also when the dialog has closed by itself meanwhile).
      pageNavigation.reload();
    } catch (failure) {
      if (isCurrent()) {
        verifyingRef.current = null;
        setError(messageOf(failure) || TRY_AGAIN);
        setBusy(false);
      }
    }
  };

  const onSubmit = form.handleSubmit((values) => {
    if (busy) return;
    void (codeSent ? verify(values) : sendCode(values.email));
  });

  const cancel = () => {
    startAttempt();
    sendingRef.current = false;
    google.release();
    verificationRef.current?.cancelPending();
    setBusy(false);
    setStatus("");
  };

  const changeEmail = () => {
    startAttempt();
    setCodeSent(false);
    form.setValue("code", "");
    form.clearErrors("code");
    setStatus("");
  };

  const retryCheck = () => {
    setError("");
    verificationRef.current?.retry();
  };

  const submitLabel =
    check.interactive && (!codeSent || busy)
      ? "Complete verification below"
      : busy
        ? "Please wait…"
        : codeSent
          ? "Sign in"
          : "Send sign-in code";
  const submitDisabled = busy || (!codeSent && (check.interactive || check.error !== ""));
  const resendLabel = check.interactive ? "Verify above to resend" : resendSeconds > 0 ? `Resend in ${resendSeconds}s` : "Resend code";
  const resendDisabled = busy || resendSeconds > 0 || check.interactive || check.error !== "";
  const showError = error !== "" && error !== check.error;

  return (
    <div
      data-slot="sign-in-card"
      className={mergeClassNames("w-full max-w-sm rounded-[28px] border bg-card p-6 text-card-foreground shadow-lg sm:rounded-2xl", className)}
    >
      <div className="flex flex-col items-center gap-3 text-center">
        <img src={brandLogoLight} alt="Brindlow" className="h-8 w-auto dark:hidden" />
        <img src={brandLogoDark} alt="Brindlow" className="hidden h-8 w-auto dark:block" />
        <h2 className="text-xl font-semibold tracking-tight">Welcome to Brindlow</h2>
      </div>

      <Button type="button" variant="outline" className="mt-6 w-full" disabled={busy} onClick={() => void google.start()}>
        <GoogleMark />
        Continue with Google
      </Button>

      <div className="my-5 flex items-center gap-3 text-xs text-muted-foreground">
        <span className="h-px flex-1 bg-border" />
        or use your email
        <span className="h-px flex-1 bg-border" />
      </div>

      <Form {...form}>
      <form className="flex flex-col gap-3" onSubmit={(event) => void onSubmit(event)}>
        <FormField
          control={form.control}
          name="email"
          render={({ field }) => (
            <FormItem controlId="login-email">
              <FormLabel>Email address</FormLabel>
              <FormControl>
                <Input {...field} type="email" autoComplete="email" required maxLength={254} placeholder="you@example.com" disabled={busy || codeSent} />
              </FormControl>
              <FormMessage />
            </FormItem>
          )}
        />

        {codeSent && (
          <FormField
            control={form.control}
            name="code"
            render={({ field }) => (
              <FormItem controlId="login-code">
                <FormLabel>Verification code</FormLabel>
                <FormControl>
                  <Input {...field} autoComplete="one-time-code" inputMode="numeric" pattern="[0-9]{6}" maxLength={6} required placeholder="6-digit code" />
                </FormControl>
                <FormMessage />
              </FormItem>
            )}
          />
        )}

        <Button type="submit" className="w-full" disabled={submitDisabled}>
          {submitLabel}
        </Button>

        <div ref={containerRef} data-slot="sign-in-verification" className={mergeClassNames(check.error !== "" && "hidden")} />
        {check.error !== "" && (
          <div className="flex items-center justify-between gap-2 text-sm text-destructive" data-slot="sign-in-verification-error">
            <span>Verification failed.</span>
            <Button type="button" size="sm" variant="outline" onClick={retryCheck} disabled={busy}>
              Retry
            </Button>
          </div>
        )}

        {codeSent && (
          <div className="flex items-center justify-between gap-2">
            <Button type="button" size="sm" variant="ghost" onClick={() => void sendCode(form.getValues("email").trim())} disabled={resendDisabled}>
              {resendLabel}
            </Button>
            <Button type="button" size="sm" variant="link" onClick={changeEmail} disabled={busy}>
              Change email
            </Button>
          </div>
        )}

        {busy && (
          <Button type="button" size="sm" variant="link" className="self-center" onClick={cancel}>
            Cancel sign-in
          </Button>
        )}

        {status !== "" && error === "" && (
          <p role="status" className="text-sm text-muted-foreground">
            {status}
          </p>
        )}
        {showError && (
          <p role="alert" className="text-sm text-destructive">
            {error}
          </p>
        )}
      </form>
      </Form>
    </div>
  );
}
