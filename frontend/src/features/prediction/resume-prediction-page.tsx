import { FileText, Loader2, Sparkles } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { useLocation, useNavigate as useRouterNavigate, useSearchParams } from "react-router";
import { toast } from "sonner";
import { zodResolver } from "@hookform/resolvers/zod";
import { useForm } from "react-hook-form";
import { z } from "@/lib/schema";
import {
  Button,
  EmptyState,
  Form,
  FormControl,
  FormDescription,
  FormField,
  FormItem,
  FormLabel,
  FormSelect,
  noChoice,
  PageContainer,
  Skeleton,
  Textarea,
  useMediaQuery,
} from "@/components/ui";
import { MarkdownContent } from "@/components/markdown";
import { useAuth } from "@/features/auth/auth-context";
import { SignInDialog, SignInRequiredState } from "@/features/auth/sign-in-dialog";
import { keepFromMe } from "@/lib/from-me-navigation";
import { InvalidPredictionReplyError, predictedAnswersOf, usePredictQuestions, useResumeList, type PredictedAnswer } from "@/services/api-endpoint-hooks";
import { AnalysisProgress } from "./analysis-progress";
import { predictionErrorText } from "./prediction-errors";
import { questionNumber } from "./prediction-rules";

/** The result of one prediction, kept until the resume choice changes or the page is left. */
interface PredictionResult {
  resumeName: string;
  questions: PredictedAnswer[];
}

/** The chosen resume's id as text ("" for none yet) and the optional job description. */
const predictionSchema = z.object({ resume_id: z.string(), job_desc: z.string() });
type PredictionValues = z.infer<typeof predictionSchema>;

/** A resume id of the address: a positive whole number, else none. */
function resumeIdOf(value: string | null): number | undefined {
  const id = Number(value);
  return value !== null && Number.isSafeInteger(id) && id > 0 ? id : undefined;
}

/**
 * The single-step question prediction: one resume and an optional job
 * description give likely interview questions with suggested answers, in the
 * reply itself (no link of the interface leads here; the guides replace it).
 */
export function ResumePredictionPage() {
  const { t } = useTranslation();
  const { isAuthenticated, isLoading } = useAuth();
  const [search] = useSearchParams();
  const location = useLocation();
  const navigate = useRouterNavigate();
  const narrow = !useMediaQuery("(min-width: 768px)");
  const resumes = useResumeList(isAuthenticated);
  const list = resumes.data ?? [];
  // The resume field is "" until the user chooses one; until then the address's resume (or the first) stands.
  const form = useForm<PredictionValues>({ resolver: zodResolver(predictionSchema), defaultValues: { resume_id: noChoice, job_desc: "" } });
  const chosenId = resumeIdOf(form.watch("resume_id") || null);
  const [result, setResult] = useState<PredictionResult | null>(null);
  const [signInOpen, setSignInOpen] = useState(false);

  // The address's resume when it is one of the list, else the first one; the user's own choice wins.
  const addressed = resumeIdOf(search.get("resumeId"));
  const preselected = list.some((r) => r.id === addressed) ? addressed : list[0]?.id;
  const resumeId = chosenId !== undefined && list.some((r) => r.id === chosenId) ? chosenId : preselected;
  const resume = list.find((r) => r.id === resumeId);
  const predict = usePredictQuestions(resumeId);

  if (!isAuthenticated && !isLoading)
    return (
      <PageContainer>
        <SignInRequiredState title={t("auth.loginRequired")} description={t("auth.loginDescription")} actionLabel={t("auth.loginAction")} />
      </PageContainer>
    );
  if (isLoading || resumes.isPending)
    return (
      <PageContainer>
        <Skeleton className="h-64" />
      </PageContainer>
    );
  if (resumes.isSuccess && list.length === 0)
    return (
      <PageContainer>
        <EmptyState
          icon={<FileText />}
          title={t("resume.prediction.needResume")}
          description={t("resume.empty.description")}
          action={<Button onClick={() => void navigate(keepFromMe(location.search, "/resume/0"))}>{t("resume.empty.createButton")}</Button>}
        />
      </PageContainer>
    );

  const start = form.handleSubmit(async ({ job_desc }) => {
    if (!isAuthenticated) return setSignInOpen(true);
    if (!resume) return void toast.warning(t("resume.prediction.needResume"));
    const jd = job_desc.trim();
    try {
      const questions = predictedAnswersOf(await predict.mutateAsync(jd ? { jd } : {}));
      if (questions.length === 0) {
        toast.warning(t("resume.prediction.emptyWarning"));
        return;
      }
      setResult({ resumeName: resume.name, questions });
      toast.success(t("resume.prediction.success", { count: questions.length }));
    } catch (error) {
      toast.error(error instanceof InvalidPredictionReplyError ? t("resume.prediction.invalidResponse") : predictionErrorText(error, t));
    }
  });

  const startButton = (
    // Off while the form submits too: that shows at once, the request's
    // pending state only a moment later, after a double click's second click.
    <Button type="submit" form="resume-prediction-form" className="w-full md:w-auto" disabled={resume === undefined || predict.isPending || form.formState.isSubmitting}>
      {predict.isPending ? <Loader2 className="animate-spin" /> : <Sparkles />}
      {t("resume.prediction.start")}
    </Button>
  );

  return (
    <PageContainer className="pb-24 md:pb-8" data-slot="resume-prediction-page">
      <section className="flex flex-col gap-4 rounded-xl border p-4" data-slot="prediction-setup">
        <div>
          <h2 className="text-lg font-semibold">{t("resume.prediction.setupTitle")}</h2>
          <p className="text-sm text-muted-foreground">{t("resume.prediction.setupDescription")}</p>
        </div>
        <Form {...form}>
          <form id="resume-prediction-form" onSubmit={(e) => void start(e)} className="flex flex-col gap-4" noValidate>
            <FormField
              control={form.control}
              name="resume_id"
              render={({ field }) => (
                <FormItem className="flex flex-col gap-2">
                  <FormLabel>{t("resume.prediction.resumeLabel")}</FormLabel>
                  <FormSelect
                    value={resumeId === undefined ? noChoice : String(resumeId)}
                    onChange={(next) => {
                      field.onChange(next);
                      setResult(null);
                    }}
                    none={resumeId === undefined ? t("resume.prediction.resumePlaceholder") : undefined}
                    choices={list.map((r) => ({ value: String(r.id), label: r.name }))}
                    disabled={predict.isPending}
                  />
                </FormItem>
              )}
            />
            <FormField
              control={form.control}
              name="job_desc"
              render={({ field }) => (
                <FormItem className="flex flex-col gap-2">
                  <FormLabel>{t("resume.prediction.jobDescriptionLabel")}</FormLabel>
                  <FormControl>
                    <Textarea rows={5} {...field} disabled={predict.isPending} placeholder={t("resume.prediction.jobDescriptionPlaceholder")} />
                  </FormControl>
                  <FormDescription className="text-xs">{t("resume.prediction.jobDescriptionHelper")}</FormDescription>
                </FormItem>
              )}
            />
          </form>
        </Form>
        {!narrow && <div>{startButton}</div>}
      </section>

      {predict.isPending && (
        <section className="flex flex-col gap-3 rounded-xl border p-4" data-slot="prediction-running">
          <AnalysisProgress isActive />
          <p className="font-medium">{t("resume.prediction.analyzingTitle")}</p>
          <p className="text-sm text-muted-foreground">{t("resume.prediction.analyzingDescription")}</p>
        </section>
      )}

      {result && !predict.isPending && (
        <section className="flex flex-col gap-4" data-slot="prediction-result">
          <div className="rounded-xl border p-4">
            <h2 className="text-lg font-semibold">{t("resume.prediction.completeTitle")}</h2>
            <p className="text-sm text-muted-foreground">
              {result.resumeName || t("resume.prediction.noResumeSelected")} · {t("resume.prediction.resultCount", { count: result.questions.length })}
            </p>
          </div>
          <ol className="flex flex-col gap-3">
            {result.questions.map((item, index) => (
              <li key={index} className="flex flex-col gap-2 rounded-xl border p-4" data-slot="predicted-question">
                <div className="flex items-center gap-2 text-sm text-muted-foreground">
                  <span className="font-mono font-semibold text-primary">{questionNumber(index)}</span>
                  <span>{t("resume.prediction.questionLabel")}</span>
                </div>
                <p className="font-medium">{item.question}</p>
                <MarkdownContent content={item.answer} />
              </li>
            ))}
          </ol>
        </section>
      )}

      {narrow && <div className="fixed inset-x-0 bottom-0 z-10 border-t bg-background/95 p-3">{startButton}</div>}
      <SignInDialog open={signInOpen} onOpenChange={setSignInOpen} title={t("auth.loginRequired")} />
    </PageContainer>
  );
}
