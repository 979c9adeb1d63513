/**
 * The sign-in card's Google button: one attempt at a time, on the card's own
 * attempt counter (a new attempt or "Cancel sign-in" stops a running one at
 * its next step without saving anything).
 */
import { useCallback, useEffect, useRef } from "react";
import { pageNavigation } from "@/lib/page-navigation";
import { isDesktopRuntime } from "@/native";
import { saveAuthToken } from "@/services/auth-token-store";
import { getReferralCode } from "@/services/referral-capture";
import {
  clearGoogleWebLogin,
  googleTexts,
  isSafeSignInAddress,
  makeProofKey,
  openInSystemBrowser,
  pollGoogleExchange,
  saveGoogleWebLogin,
  startGoogleTransaction,
} from "./google-sign-in";

export interface GoogleSignInCard {
  /** Starts a new attempt of the card; the returned check is false once it is replaced. */
  startAttempt: () => () => boolean;
  setBusy: (busy: boolean) => void;
  setError: (error: string) => void;
  setStatus: (status: string) => void;
}

function messageOf(error: unknown): string {
  if (error instanceof Error) return error.message;
  return typeof error === "string" ? error : "";
}

export function useGoogleSignIn(card: GoogleSignInCard) {
  const cardRef = useRef(card);
  cardRef.current = card;
  // The running attempt's check; null when none runs.
  const inFlight = useRef<(() => boolean) | null>(null);

  const start = useCallback(async () => {
    if (inFlight.current?.()) return;
    const c = cardRef.current;
    const isCurrent = c.startAttempt();
    inFlight.current = isCurrent;
    c.setBusy(true);
    c.setError("");
    let leaving = false;
    try {
      const { verifier, challenge } = await makeProofKey();
      const desktop = isDesktopRuntime();
      const reply = await startGoogleTransaction({
        challenge,
        inviter: getReferralCode(),
        ...(desktop ? {} : { return_url: `${window.location.origin}/home` }),
      });
      if (!isCurrent()) return;
      if (desktop) {
        await openInSystemBrowser(reply.url);
        if (!isCurrent()) return;
        cardRef.current.setStatus(googleTexts.browserStatus);
        const token = await pollGoogleExchange({ transaction: reply.transaction, verifier, isCurrent });
        if (token === null || !isCurrent()) return;
        await saveAuthToken(token);
        leaving = true;
        pageNavigation.reload();
        return;
      }
      // The page only ever leaves for a sign-in address it can trust.
      if (!isSafeSignInAddress(reply.url)) throw new Error(googleTexts.failed);
      saveGoogleWebLogin(reply.transaction, verifier);
      leaving = true;
      pageNavigation.load(reply.url);
    } catch (error) {
      if (isCurrent()) {
        cardRef.current.setStatus("");
        cardRef.current.setError(messageOf(error) || googleTexts.failed);
      }
    } finally {
      if (inFlight.current === isCurrent) inFlight.current = null;
      if (isCurrent() && !leaving) cardRef.current.setBusy(false);
    }
  }, []);

  /** The card's "Cancel sign-in": frees the button for a new attempt. */
  const release = useCallback(() => {
    inFlight.current = null;
  }, []);

  // Back from Google's page with the browser's back button: the page comes
  // out of the back-forward cache with the attempt still marked busy.
  useEffect(() => {
    if (isDesktopRuntime()) return;
    const onPageShow = (event: PageTransitionEvent) => {
      if (!event.persisted) return;
      const c = cardRef.current;
      c.startAttempt();
      inFlight.current = null;
      clearGoogleWebLogin();
      c.setBusy(false);
      c.setStatus("");
      c.setError(googleTexts.cancelled);
    };
    window.addEventListener("pageshow", onPageShow);
    return () => window.removeEventListener("pageshow", onPageShow);
  }, []);

  return { start, release };
}
