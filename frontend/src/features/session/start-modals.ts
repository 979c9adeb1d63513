/** Opening the start dialogs: a sign-in check first, then the modal route (or the page form on narrow web screens). */
import { useCallback } from "react";
import { useNavigate as useRouterNavigate } from "react-router";
import { useAuth } from "@/features/auth/auth-context";
import { useModals } from "@/components/ui";
import { isDesktopRuntime } from "@/native";

export interface StartModalProps {
  resumeId?: number;
}

/** The opening props (the interview dialog itself does not read them). */
let openingProps: StartModalProps = {};
export function startModalProps(): StartModalProps {
  return openingProps;
}

export function useStartInterviewModal() {
  const { isAuthenticated, requestLogin } = useAuth();
  const modals = useModals();
  const navigate = useRouterNavigate();
  const open = useCallback(
    (props: StartModalProps = {}) => {
      if (!isAuthenticated) {
        requestLogin();
        return;
      }
      openingProps = props;
      const narrow = typeof window !== "undefined" && window.matchMedia?.("(max-width: 767px)").matches;
      if (narrow && !isDesktopRuntime()) {
        const query = new URLSearchParams({ hideBottomTab: "true" });
        if (props.resumeId !== undefined) query.set("resumeId", String(props.resumeId));
        void navigate(`/interview/start?${query.toString()}`);
        return;
      }
      modals.open("/start-interview");
    },
    [isAuthenticated, requestLogin, modals, navigate],
  );
  return { open, close: () => modals.close() };
}

export function useStartWrittenTestModal() {
  const { isAuthenticated, requestLogin } = useAuth();
  const modals = useModals();
  const open = useCallback(
    (props: StartModalProps = {}) => {
      if (!isAuthenticated) {
        requestLogin();
        return;
      }
      openingProps = props;
      modals.open("/start-written-test");
    },
    [isAuthenticated, requestLogin, modals],
  );
  return { open, close: () => modals.close() };
}
