/**
 * The Me page: the user's name, the invitation entry, shortcuts to records
 * and material (each opened with the from-me marker) and sign-out. A guest
 * gets the sign-in dialog instead; the invitation remembers where it leads
 * across the sign-in reload.
 */
import { BookOpen, ChevronRight, ClipboardList, FileText, Gift, GraduationCap, History, LogOut, Tags, UserRound, type LucideIcon } from "lucide-react";
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { Link as RouterLink, useNavigate as useRouterNavigate } from "react-router";
import { Button, mergeClassNames } from "@/components/ui";
import { useAuth, useSignOut } from "@/features/auth/auth-context";
import { forgetDestination, rememberDestination, takeDestination } from "@/features/auth/pending-destination";
import { SignInDialog } from "@/features/auth/sign-in-dialog";
import { withFromMePath } from "@/lib/from-me-navigation";
import { useUserInfo } from "@/services/api-endpoint-hooks";

interface Shortcut {
  to: string;
  label: string;
  description: string;
  icon: LucideIcon;
  colour: string;
}

export function MePage() {
  const { t } = useTranslation();
  const { isAuthenticated, isLoading } = useAuth();
  const signOut = useSignOut();
  const navigate = useRouterNavigate();
  const user = useUserInfo({ query: { enabled: isAuthenticated } });
  const [signInOpen, setSignInOpen] = useState(false);

  // Back from the sign-in reload: open the page the guest asked for.
  useEffect(() => {
    if (isLoading) return;
    if (!isAuthenticated) return;
    const target = takeDestination();
    if (target) void navigate(target);
  }, [isAuthenticated, isLoading, navigate]);

  const askSignIn = (target?: string) => {
    if (target) rememberDestination(target);
    else forgetDestination();
    setSignInOpen(true);
  };
  const invite = () => (isAuthenticated ? void navigate(withFromMePath("/share")) : askSignIn(withFromMePath("/share")));

  const records: Shortcut[] = [
    { to: "/interview", label: t("mePage.personal.interviewRecords"), description: t("mePage.personal.interviewRecordsDescription"), icon: History, colour: "bg-blue-500" },
    { to: "/written-test", label: t("mePage.personal.writtenRecords"), description: t("mePage.personal.writtenRecordsDescription"), icon: ClipboardList, colour: "bg-emerald-500" },
    { to: "/mock-interview", label: t("mePage.personal.mockRecords"), description: t("mePage.personal.mockRecordsDescription"), icon: GraduationCap, colour: "bg-violet-500" },
  ];
  const resources: Shortcut[] = [
    { to: "/resume", label: t("mePage.personal.resume"), description: t("mePage.personal.resumeDescription"), icon: FileText, colour: "bg-orange-500" },
    { to: "/hotwords", label: t("mePage.personal.hotwords"), description: t("mePage.personal.hotwordsDescription"), icon: Tags, colour: "bg-pink-500" },
    { to: "/knowledge", label: t("mePage.personal.knowledge"), description: t("mePage.personal.knowledgeDescription"), icon: BookOpen, colour: "bg-cyan-500" },
  ];

  const list = (title: string, items: Shortcut[]) => (
    <section className="space-y-2">
      <h2 className="px-1 text-sm font-medium text-muted-foreground">{title}</h2>
      <ul className="divide-y rounded-xl border bg-card" aria-label={title}>
        {items.map((item) => {
          const inner = (
            <>
              <span className={mergeClassNames("flex size-9 items-center justify-center rounded-lg text-white", item.colour)}>
                <item.icon className="size-5" />
              </span>
              <span className="min-w-0 flex-1">
                <span className="block font-medium">{item.label}</span>
                <span className="block truncate text-sm text-muted-foreground">{item.description}</span>
              </span>
              <ChevronRight className="size-4 text-muted-foreground" />
            </>
          );
          const className = "flex w-full items-center gap-3 px-4 py-3 text-left hover:bg-muted/50";
          return (
            <li key={item.to}>
              {isAuthenticated ? (
                <RouterLink to={withFromMePath(item.to)} className={className}>
                  {inner}
                </RouterLink>
              ) : (
                <button type="button" className={className} onClick={() => askSignIn()}>
                  {inner}
                </button>
              )}
            </li>
          );
        })}
      </ul>
    </section>
  );

  const avatar = (
    <span className="flex size-14 items-center justify-center rounded-full bg-primary/10 text-primary">
      <UserRound className="size-7" />
    </span>
  );
  return (
    <div className="mx-auto w-full max-w-2xl space-y-5 p-4 md:p-6" data-slot="me-page">
      {isAuthenticated ? (
        <header className="flex items-center gap-4">
          {avatar}
          <h1 className="text-xl font-semibold" data-slot="me-name">
            {user.data ? user.data.user_name || "--" : "--"}
          </h1>
        </header>
      ) : (
        <div
          role="button"
          tabIndex={0}
          aria-label={t("auth.loginAction")}
          className="flex cursor-pointer items-center gap-4 rounded-xl focus-visible:ring-[3px] focus-visible:ring-ring/50 focus-visible:outline-none"
          onClick={() => askSignIn()}
          onKeyDown={(e) => {
            if (e.key === "Enter" || e.key === " ") {
              e.preventDefault();
              askSignIn();
            }
          }}
        >
          {avatar}
          <h1 className="text-xl font-semibold">{t("home.guestName")}</h1>
        </div>
      )}

      <section className="flex items-center gap-3 rounded-xl border bg-gradient-to-r from-blue-50 to-indigo-50 p-4 dark:from-blue-950 dark:to-indigo-950">
        <Gift className="size-8 text-primary" />
        <p className="flex-1 font-medium">{t("mePage.promotion.title")}</p>
        <Button onClick={invite}>{t("mePage.promotion.primaryAction")}</Button>
      </section>

      {list(t("mePage.personal.recordsTitle"), records)}
      {list(t("mePage.personal.resourcesTitle"), resources)}

      {isAuthenticated && (
        <Button variant="outline" className="w-full" onClick={() => void signOut()}>
          <LogOut />
          {t("buttons.logout")}
        </Button>
      )}
      <SignInDialog
        open={signInOpen && !isAuthenticated}
        onOpenChange={(open) => {
          setSignInOpen(open);
          if (!open) forgetDestination();
        }}
        title={t("auth.loginRequired")}
      />
    </div>
  );
}
