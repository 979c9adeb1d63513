import { History, Pencil, Sparkles, Trash2 } from "lucide-react";
import { useTranslation } from "react-i18next";
import { Badge, Button } from "@/components/ui";
import { ResumeType } from "@/services/service-enums";
import type { Resume } from "@/services/api-endpoint-hooks/resume-record";
import { experienceCount, formatResumeTime, resumeCompleteness } from "./resume-rules";

export interface ResumeCardActions {
  edit(): void;
  diagnose(): void;
  history(): void;
  remove(): void;
}

/** One resume of the list: its name and badges, completeness, education and experience, and its actions. */
export function ResumeCard({ resume, wide, actions }: { resume: Resume; wide: boolean; actions: ResumeCardActions }) {
  const { t } = useTranslation();
  const count = experienceCount(resume);
  const column = (title: string, entries: string[], empty: string) => (
    <div className="min-w-0 flex-1">
      <p className="text-xs font-medium">
        {title} ({entries.length})
      </p>
      {entries.length === 0 ? (
        <p className="text-xs text-muted-foreground">{empty}</p>
      ) : (
        entries.slice(0, 2).map((e, i) => (
          <p key={i} className="truncate text-xs text-muted-foreground">
            {e}
          </p>
        ))
      )}
    </div>
  );
  return (
    <li data-slot="resume-card" aria-label={resume.name} className="flex flex-col gap-3 rounded-xl border bg-card p-4 text-card-foreground">
      <div className="flex items-start justify-between gap-2">
        <div className="min-w-0">
          <h3 className="flex flex-wrap items-center gap-2 font-semibold">
            <span className="truncate">{resume.name}</span>
            {resume.resume_type === ResumeType.ResumeTypeExample && <Badge variant="secondary">{t("resume.example")}</Badge>}
            {count > 3 && <Badge variant="outline">{t("resume.rich")}</Badge>}
          </h3>
          <p className="text-xs text-muted-foreground">{formatResumeTime(resume.update_time)}</p>
        </div>
        <Button variant="outline" size="sm" onClick={actions.edit}>
          <Pencil />
          {t("resume.editButton")}
        </Button>
      </div>
      <div className="flex flex-wrap gap-2 text-xs">
        <Badge variant="outline">{t("resume.list.completionValue", { percent: resumeCompleteness(resume) })}</Badge>
        <Badge variant={count > 0 ? "secondary" : "outline"}>{count > 0 ? t("resume.list.diagnosisReady") : t("resume.list.needsExperience")}</Badge>
      </div>
      <div>
        <p className="text-sm font-medium">
          {t("resume.education")} · {t("resume.list.educationCount", { count: resume.education.length })}
        </p>
        {resume.education.length === 0 ? (
          <p className="text-xs text-muted-foreground">{t("resume.list.noEducation")}</p>
        ) : (
          resume.education.slice(0, 2).map((e, i) => (
            <p key={i} className="truncate text-xs text-muted-foreground">
              {e.degree || t("resume.degree")} {e.school}
              {e.major ? ` / ${e.major}` : ""}
            </p>
          ))
        )}
      </div>
      <div>
        <p className="text-sm font-medium">
          {t("resume.experience")} · {t("resume.list.experienceCount", { count })}
        </p>
        {count === 0 ? (
          <p className="text-xs text-muted-foreground">{t("resume.noProjects")}</p>
        ) : (
          wide && (
            <div className="flex gap-3">
              {column(t("resume.workExperience"), resume.work_experience, t("resume.noWorkExperience"))}
              {column(t("resume.projectExperience"), resume.project_experience, t("resume.noProjectExperience"))}
            </div>
          )
        )}
      </div>
      <div className="mt-auto flex flex-wrap gap-2">
        <Button size="sm" onClick={actions.diagnose}>
          <Sparkles />
          {t("resume.list.aiDiagnose")}
        </Button>
        <Button size="sm" variant="outline" onClick={actions.history}>
          <History />
          {t("resume.list.diagnosisRecords")}
        </Button>
        {resume.resume_type !== ResumeType.ResumeTypeExample && (
          <Button size="sm" variant="ghost" onClick={actions.remove}>
            <Trash2 />
            {t("resume.delete")}
          </Button>
        )}
      </div>
    </li>
  );
}
