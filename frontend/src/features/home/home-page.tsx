/**
 * The home page: a greeting with a motivation line, the three ways to start
 * a session, the preparation pages and quick links.
 */
import { ArrowRight, BookOpen, ChevronRight, ClipboardList, Download, FileText, GraduationCap, History, Lightbulb, Mail, MessagesSquare, Mic, type LucideIcon } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { Button, Link, mergeClassNames, useMediaQuery } from "@/components/ui";
import { getAppConfig, SUPPORT_EMAIL } from "@/config/app-config";
import { useAuth } from "@/features/auth/auth-context";
import { useStartInterviewModal, useStartWrittenTestModal } from "@/features/session/start-modals";
import { isDesktopRuntime } from "@/native";
import { useUserInfo } from "@/services/api-endpoint-hooks";
import { motivationStorageKey, pickMotivationIndex, readStoredMotivationIndex } from "./motivation";

function sessionStore(): Storage | undefined {
  try {
    return window.sessionStorage;
  } catch {
    return undefined;
  }
}

/** A new line on every visit of the session: never the one shown last. */
function useMotivationIndex(count: number): number {
  const [index] = useState(() => {
    const storage = sessionStore();
    const next = pickMotivationIndex(count, readStoredMotivationIndex(storage));
    try {
      storage?.setItem(motivationStorageKey, String(next));
    } catch {
      // A browser that refuses storage just repeats lines.
    }
    return next;
  });
  return index;
}

interface CardProps {
  icon: LucideIcon;
  title: string;
  description: string;
  onOpen?: () => void;
  to?: "/resume" | "/knowledge" | "/prediction" | "/mock-interview";
  primary?: boolean;
  startLabel?: string;
}

function FeatureCard({ icon: Icon, title, description, onOpen, to, primary, startLabel }: CardProps) {
  const className = mergeClassNames(
    "group flex h-full flex-col gap-2 rounded-xl border bg-card p-4 text-left transition-colors hover:border-primary/50 focus-visible:ring-[3px] focus-visible:ring-ring/50 focus-visible:outline-none",
    primary && "border-primary/40 bg-primary/5",
  );
  const inner = (
    <>
      <span className={mergeClassNames("flex size-9 items-center justify-center rounded-lg", primary ? "bg-primary text-primary-foreground" : "bg-primary/10 text-primary")}>
        <Icon className="size-5" />
      </span>
      <span className="font-semibold">{title}</span>
      <span className="text-sm text-muted-foreground">{description}</span>
      {startLabel && (
        <span className="mt-auto flex items-center gap-1 text-sm font-medium text-primary">
          {startLabel}
          <ArrowRight className="size-4 transition-transform group-hover:translate-x-0.5" />
        </span>
      )}
    </>
  );
  return to ? (
    <Link to={to} className={className} data-slot="home-card">
      {inner}
    </Link>
  ) : (
    <button type="button" onClick={onOpen} className={className} data-slot="home-card">
      {inner}
    </button>
  );
}

export function HomePage() {
  const { t } = useTranslation();
  const { isAuthenticated } = useAuth();
  const narrow = useMediaQuery("(max-width: 767px)");
  const desktop = isDesktopRuntime();
  const mobile = narrow && !desktop;
  const user = useUserInfo({ query: { enabled: isAuthenticated } });
  const startInterview = useStartInterviewModal();
  const startWrittenTest = useStartWrittenTestModal();
  const phrases = t("home.motivational.phrases", { returnObjects: true }) as unknown as string[];
  const lines = Array.isArray(phrases) ? phrases : [];
  const motivation = lines[useMotivationIndex(lines.length)] ?? "";

  const name = isAuthenticated ? user.data?.user_name : undefined;
  const f = mobile
    ? {
        interviewTitle: t("home.mobileFeatures.aiInterview.title"),
        interviewDescription: t("home.mobileFeatures.aiInterview.description"),
        writtenTitle: t("home.mobileFeatures.aiWrittenTest.title"),
        writtenDescription: t("home.mobileFeatures.aiWrittenTest.description"),
        mockTitle: t("home.mobileFeatures.mockInterview.title"),
        mockDescription: t("home.mobileFeatures.mockInterview.description"),
        resume: t("home.mobileFeatures.resumeManagement.description"),
        knowledge: t("home.mobileFeatures.knowledgeBase.description"),
        prediction: t("home.mobileFeatures.prediction.description"),
      }
    : {
        interviewTitle: t("home.features.aiInterview.title"),
        interviewDescription: t("home.features.aiInterview.description"),
        writtenTitle: t("home.features.aiWrittenTest.title"),
        writtenDescription: t("home.features.aiWrittenTest.description"),
        mockTitle: t("home.features.mockInterview.title"),
        mockDescription: t("home.features.mockInterview.description"),
        resume: t("home.features.resumeManagement.description"),
        knowledge: t("home.features.knowledgeBase.description"),
        prediction: t("home.features.prediction.description"),
      };

  const quickLinks: { to: "/interview" | "/written-test" | "/mock-interview" | "/client-download"; label: string; icon: LucideIcon }[] = [
    { to: "/interview", label: t("home.features.interviewRecord.title"), icon: History },
    { to: "/written-test", label: t("home.quickAccess.assessments"), icon: ClipboardList },
    { to: "/mock-interview", label: t("home.quickAccess.mock"), icon: GraduationCap },
    ...(desktop ? [] : [{ to: "/client-download" as const, label: t("home.quickAccess.desktop"), icon: Download }]),
  ];

  return (
    <div className={mergeClassNames("mx-auto w-full max-w-6xl", mobile ? "space-y-5 p-4" : "space-y-8 p-6")} data-slot="home-page">
      <header className="space-y-1">
        <p className="text-xs font-medium tracking-wide text-primary uppercase">{t("home.eyebrow")}</p>
        <h1 className={mergeClassNames("font-semibold", mobile ? "text-xl" : "text-3xl")}>
          {name !== undefined ? t("home.welcome", { username: name }) : t("home.welcomeGuest")}
        </h1>
        <p className="text-muted-foreground" data-slot="home-motivation">{motivation}</p>
      </header>

      <section className="space-y-3">
        <h2 className="text-lg font-semibold">{t("home.sections.start")}</h2>
        <div className="grid gap-3 sm:grid-cols-3">
          <FeatureCard icon={Mic} primary title={f.interviewTitle} description={f.interviewDescription} startLabel={t("home.start")} onOpen={() => startInterview.open()} />
          <FeatureCard icon={ClipboardList} title={f.writtenTitle} description={f.writtenDescription} startLabel={t("home.start")} onOpen={() => startWrittenTest.open()} />
          <FeatureCard icon={GraduationCap} title={f.mockTitle} description={f.mockDescription} startLabel={t("home.start")} to="/mock-interview" />
        </div>
      </section>

      <section className="space-y-3">
        <h2 className="text-lg font-semibold">{t("home.sections.prepare")}</h2>
        <div className="grid gap-3 sm:grid-cols-3">
          <FeatureCard icon={FileText} title={t("home.features.resumeManagement.title")} description={f.resume} to="/resume" />
          <FeatureCard icon={BookOpen} title={t("home.features.knowledgeBase.title")} description={f.knowledge} to="/knowledge" />
          <FeatureCard icon={Lightbulb} title={t("nav.prediction")} description={f.prediction} to="/prediction" />
        </div>
      </section>

      <section className="space-y-3">
        <h2 className="text-lg font-semibold">{t("home.sections.quickAccess")}</h2>
        <ul className="divide-y rounded-xl border bg-card" data-slot="home-quick-access">
          {quickLinks.map(({ to, label, icon: Icon }) => (
            <li key={to}>
              <Link to={to} className="flex items-center gap-3 px-4 py-3 hover:bg-muted/50">
                <Icon className="size-4 text-primary" />
                <span className="flex-1">{label}</span>
                <ChevronRight className="size-4 text-muted-foreground" />
              </Link>
            </li>
          ))}
        </ul>
      </section>

      <div className="flex flex-wrap gap-2">
        <Button variant="outline" asChild>
          <a href={`${getAppConfig().WWW_BASE_URL}/help/`} target="_blank" rel="noopener noreferrer">
            <MessagesSquare />
            {t("buttons.userManual")}
          </a>
        </Button>
        <Button variant="outline" asChild>
          <a href={`mailto:${SUPPORT_EMAIL}`}>
            <Mail />
            {t("home.contactSupport.button")}
          </a>
        </Button>
      </div>
    </div>
  );
}
