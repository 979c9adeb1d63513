/**
 * The assistant landing "/copilot": three tabs (interview, assessment, mock).
 * On wide screens the interview and assessment tabs are their record lists;
 * the mock tab, and every tab on narrow screens, explain each mode in cards.
 */
import { Bot, ChevronRight, ClipboardList, Download, GraduationCap, Laptop, MessagesSquare, Smartphone, type LucideIcon } from "lucide-react";
import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { useNavigate as useRouterNavigate, useSearchParams } from "react-router";
import { Badge, Button, Tabs, TabsContent, TabsList, TabsTrigger, useMediaQuery } from "@/components/ui";
import { useAuth } from "@/features/auth/auth-context";
import { useDesktopDownloadCopy } from "@/features/client-download/desktop-download-links-dialog";
import { RecordList } from "@/features/records/record-list";
import { useStartInterviewModal, useStartWrittenTestModal } from "@/features/session/start-modals";
import { isDesktopRuntime } from "@/native";

export type CopilotTab = "interview" | "written" | "mock";

/** The tab of the query's `tab`; anything unknown is the interview tab. */
export function copilotTabOf(value: string | null): CopilotTab {
  return value === "written" || value === "mock" ? value : "interview";
}

/**
 * The tab bar's look over the kit's tabs: three equal columns across the
 * page; the active tab is raised on the card background.
 */
const copilotTabStyles = {
  list: "grid h-auto w-full grid-cols-3 items-stretch gap-1 rounded-xl bg-muted p-1 md:h-auto",
  tab: "flex items-center justify-center gap-1.5 rounded-lg px-3 py-2 text-sm font-medium whitespace-normal text-muted-foreground transition-colors data-[state=active]:bg-card data-[state=active]:text-foreground data-[state=active]:shadow-sm",
};

interface ModeCardProps {
  icon: LucideIcon;
  title: string;
  badge: string;
  description: string;
  points: [string, string];
  action: ReactNode;
  compact: boolean;
}

function ModeCard({ icon: Icon, title, badge, description, points, action, compact }: ModeCardProps) {
  return (
    <article className="space-y-3 rounded-xl border bg-card p-4" data-slot="copilot-mode-card">
      <div className="flex items-start gap-3">
        <span className="flex size-10 shrink-0 items-center justify-center rounded-lg bg-primary/10 text-primary">
          <Icon className="size-5" />
        </span>
        <div className="min-w-0 flex-1">
          <div className="flex flex-wrap items-center gap-2">
            <h3 className="font-semibold">{title}</h3>
            <Badge variant="secondary">{badge}</Badge>
          </div>
          {!compact && <p className="truncate text-sm text-muted-foreground" title={description}>{description}</p>}
        </div>
      </div>
      {compact ? (
        <p className="text-sm text-muted-foreground">{description}</p>
      ) : (
        <ul className="list-disc space-y-1 pl-5 text-sm text-muted-foreground">
          <li>{points[0]}</li>
          <li>{points[1]}</li>
        </ul>
      )}
      <div className="[&>button]:w-full">{action}</div>
    </article>
  );
}

function LinkRow({ title, description, onOpen }: { title: string; description: string; onOpen: () => void }) {
  return (
    <button type="button" onClick={onOpen} className="flex w-full items-center gap-3 rounded-xl border bg-card p-4 text-left hover:border-primary/50" data-slot="copilot-link-row">
      <span className="min-w-0 flex-1">
        <span className="block font-medium">{title}</span>
        <span className="block truncate text-sm text-muted-foreground">{description}</span>
      </span>
      <ChevronRight className="size-4 text-muted-foreground" />
    </button>
  );
}

export function CopilotLanding() {
  const { t } = useTranslation();
  const { isAuthenticated, requestLogin } = useAuth();
  const [params, setParams] = useSearchParams();
  const navigate = useRouterNavigate();
  const wide = useMediaQuery("(min-width: 768px)");
  const compact = !wide && !isDesktopRuntime();
  const startInterview = useStartInterviewModal();
  const startWrittenTest = useStartWrittenTestModal();
  const download = useDesktopDownloadCopy();
  const tab = copilotTabOf(params.get("tab"));

  const selectTab = (next: CopilotTab) => {
    const query = new URLSearchParams(params);
    query.set("tab", next);
    setParams(query, { replace: true });
  };
  // Every start button and record link needs an account; the download buttons do not.
  const signedIn = (action: () => void) => () => (isAuthenticated ? action() : requestLogin());
  const go = (path: string) => signedIn(() => void navigate(path));

  // The descriptions: shorter on a phone's browser.
  const descriptions = compact
    ? {
        chooseMode: t("mobileCopilot.compact.interview.chooseMode"),
        modeOne: t("mobileCopilot.compact.interview.modeOne.description"),
        modeTwo: t("mobileCopilot.compact.interview.modeTwo.description"),
        recordsHint: t("mobileCopilot.compact.interview.recordsHint"),
        written: t("mobileCopilot.compact.writtenDescription"),
        writtenDesktop: t("mobileCopilot.compact.written.desktop.description"),
        writtenReview: t("mobileCopilot.compact.written.review.description"),
        mock: t("mobileCopilot.compact.mockDescription"),
        mockPractice: t("mobileCopilot.compact.mock.practice.description"),
        mockRecords: t("mobileCopilot.compact.mock.records.description"),
      }
    : {
        chooseMode: t("mobileCopilot.interview.chooseMode"),
        modeOne: t("mobileCopilot.interview.modeOne.description"),
        modeTwo: t("mobileCopilot.interview.modeTwo.description"),
        recordsHint: t("mobileCopilot.interview.recordsHint"),
        written: t("mobileCopilot.writtenDescription"),
        writtenDesktop: t("mobileCopilot.written.desktop.description"),
        writtenReview: t("mobileCopilot.written.review.description"),
        mock: t("mobileCopilot.mockDescription"),
        mockPractice: t("mobileCopilot.mock.practice.description"),
        mockRecords: t("mobileCopilot.mock.records.description"),
      };

  const downloadButton = (
    <Button variant="outline" onClick={() => void download.copy()}>
      <Download />
      {t("mobileCopilot.downloadClient")}
    </Button>
  );

  const panel = (tab: CopilotTab): ReactNode => {
    if (wide && tab === "interview") return <RecordList mode="interview" onCreate={() => startInterview.open()} />;
    if (wide && tab === "written") return <RecordList mode="writtenTest" onCreate={() => startWrittenTest.open()} />;
    if (tab === "interview")
      return (
        <section className="space-y-3">
          <SectionHeading title={t("mobileCopilot.interviewTitle")} description={descriptions.chooseMode} />
          <ModeCard
            icon={Laptop}
            compact={compact}
            title={t("mobileCopilot.interview.modeOne.title")}
            badge={t("mobileCopilot.badges.desktopRecommended")}
            description={descriptions.modeOne}
            points={[t("mobileCopilot.interview.modeOne.pointOne"), t("mobileCopilot.interview.modeOne.pointTwo")]}
            action={downloadButton}
          />
          <ModeCard
            icon={Smartphone}
            compact={compact}
            title={t("mobileCopilot.interview.modeTwo.title")}
            badge={t("mobileCopilot.badges.mobileRecommended")}
            description={descriptions.modeTwo}
            points={[t("mobileCopilot.interview.modeTwo.pointOne"), t("mobileCopilot.interview.modeTwo.pointTwo")]}
            action={<Button onClick={signedIn(() => startInterview.open())}>{t("mobileCopilot.startInterview")}</Button>}
          />
          <LinkRow title={t("mobileCopilot.viewInterviewRecords")} description={descriptions.recordsHint} onOpen={go("/interview")} />
        </section>
      );
    if (tab === "written")
      return (
        <section className="space-y-3">
          <SectionHeading title={t("mobileCopilot.writtenTitle")} description={descriptions.written} />
          <ModeCard
            icon={ClipboardList}
            compact={compact}
            title={t("mobileCopilot.written.desktop.title")}
            badge={t("mobileCopilot.badges.desktopRecommended")}
            description={descriptions.writtenDesktop}
            points={[t("mobileCopilot.written.desktop.pointOne"), t("mobileCopilot.written.desktop.pointTwo")]}
            action={downloadButton}
          />
          <LinkRow title={t("mobileCopilot.viewWrittenRecords")} description={descriptions.writtenReview} onOpen={go("/written-test")} />
        </section>
      );
    return (
      <section className="space-y-3">
        <SectionHeading title={t("mobileCopilot.mockTitle")} description={descriptions.mock} />
        <ModeCard
          icon={GraduationCap}
          compact={compact}
          title={t("mobileCopilot.mock.practice.title")}
          badge={t("mobileCopilot.badges.quickPractice")}
          description={descriptions.mockPractice}
          points={[t("mobileCopilot.mock.practice.pointOne"), t("mobileCopilot.mock.practice.pointTwo")]}
          action={<Button onClick={go("/mock-interview-start")}>{t("mobileCopilot.mockPractice")}</Button>}
        />
        <LinkRow title={t("mobileCopilot.viewMockRecords")} description={descriptions.mockRecords} onOpen={go("/mock-interview-record")} />
      </section>
    );
  };

  const tabs: [CopilotTab, string, LucideIcon][] = [
    ["interview", t("mobileCopilot.tabs.interview"), MessagesSquare],
    ["written", t("mobileCopilot.tabs.written"), ClipboardList],
    ["mock", t("mobileCopilot.tabs.mock"), GraduationCap],
  ];
  return (
    <div className="mx-auto w-full max-w-6xl space-y-4 p-4 md:p-6" data-slot="copilot-landing">
      <header className="flex items-center gap-3">
        <span className="flex size-10 items-center justify-center rounded-lg bg-primary/10 text-primary">
          <Bot className="size-5" />
        </span>
        <div>
          <h1 className="text-xl font-semibold">{t("mobileCopilot.title")}</h1>
          {!compact && <p className="text-sm text-muted-foreground">{t("mobileCopilot.subtitle")}</p>}
        </div>
      </header>
      <Tabs className="gap-4" value={tab} onValueChange={(next) => selectTab(copilotTabOf(next))}>
        <TabsList className={copilotTabStyles.list}>
          {tabs.map(([value, label, Icon]) => (
            <TabsTrigger key={value} value={value} className={copilotTabStyles.tab}>
              <Icon className="size-4" />
              {label}
            </TabsTrigger>
          ))}
        </TabsList>
        {tabs.map(([value]) => (
          <TabsContent key={value} value={value}>
            {panel(value)}
          </TabsContent>
        ))}
      </Tabs>
      {download.dialog}
    </div>
  );
}

function SectionHeading({ title, description }: { title: string; description: string }) {
  return (
    <div>
      <h2 className="text-lg font-semibold">{title}</h2>
      <p className="text-sm text-muted-foreground">{description}</p>
    </div>
  );
}
