import { FileText, Loader2 } from "lucide-react";
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { useLocation, useNavigate as useRouterNavigate, useParams } from "react-router";
import { toast } from "sonner";
import { Button, EmptyState, Form, FormSubmitButton, PageContainer, PageHeader, Skeleton } from "@/components/ui";
import { useMediaQuery } from "@/components/ui/use-media-query";
import { keepFromMe } from "@/lib/from-me-navigation";
import { savedResumeId, useResumeList, useResumeSave } from "@/services/api-endpoint-hooks";
import { displayErrorMessage } from "@/services/error-messages";
import { ResumeFields, useResumeForm } from "./resume-fields";
import { emptyResumeDraft, parseResumeSlug } from "./resume-rules";

/**
 * The resume editor at /resume/<id>: "0" starts a new resume, a saved id
 * edits that resume once the list is loaded. After the first save of a new
 * resume the editor takes up the returned id and replaces its address, so a
 * second save changes the same record instead of creating another.
 */
export function ResumeEditorPage() {
  const { t } = useTranslation();
  const { slug } = useParams();
  const location = useLocation();
  const navigate = useRouterNavigate();
  const wide = useMediaQuery("(min-width: 768px)");
  const id = parseResumeSlug(slug);
  const list = useResumeList(id !== null && id > 0);
  const save = useResumeSave();
  const { form, onInvalid } = useResumeForm("editor", emptyResumeDraft());
  const [seededFrom, setSeededFrom] = useState<number | null>(id === 0 ? 0 : null);

  const found = id !== null && id > 0 ? list.data?.find((r) => r.id === id) : undefined;
  useEffect(() => {
    if (found && seededFrom !== found.id) {
      form.reset(found);
      setSeededFrom(found.id);
    }
  }, [found, seededFrom, form]);

  const submit = form.handleSubmit(async (body) => {
    try {
      const reply = await save.mutateAsync(body);
      toast.success(t("resume.edit.errors.saveSuccess"));
      const newId = savedResumeId(reply);
      if (body.resume_id === 0 && newId !== undefined) {
        form.setValue("id", newId);
        setSeededFrom(newId);
        void navigate(keepFromMe(location.search, `/resume/${newId}`), { replace: true });
      }
    } catch (error) {
      toast.error(displayErrorMessage(error) ?? t("resume.edit.errors.saveFailed"));
    }
  }, onInvalid);

  let body;
  if (id === null || (id > 0 && list.isSuccess && !found && seededFrom !== id)) {
    body = (
      <EmptyState
        icon={<FileText />}
        title={t("resume.notFound")}
        action={<Button onClick={() => void navigate(keepFromMe(location.search, "/resume"))}>{t("resume.backToList")}</Button>}
      />
    );
  } else if (id > 0 && seededFrom !== id && list.isError) {
    body = <EmptyState icon={<FileText />} title={t("resume.list.loadFailed")} action={<Button onClick={() => void list.refetch()}>{t("resume.list.retry")}</Button>} />;
  } else if (id > 0 && seededFrom !== id) {
    body = <Skeleton className="h-64 w-full" />;
  } else {
    body = (
      <Form {...form}>
        <form id="resume-editor-form" onSubmit={(e) => void submit(e)} noValidate>
          <ResumeFields mode="editor" disabled={save.isPending} />
        </form>
        <div className="h-16" />
        <div className="fixed inset-x-0 bottom-0 z-10 flex justify-end gap-2 border-t bg-background/95 p-3 md:left-[var(--app-sidebar-offset,0px)]">
          {wide && (
            <Button variant="outline" onClick={() => void navigate(keepFromMe(location.search, "/resume"))}>
              {t("resume.edit.backToList")}
            </Button>
          )}
          <FormSubmitButton form="resume-editor-form" pending={save.isPending}>
            {save.isPending && <Loader2 className="animate-spin" />}
            {t("resume.edit.saveResume")}
          </FormSubmitButton>
        </div>
      </Form>
    );
  }

  return (
    <PageContainer>
      {wide && <PageHeader icon={<FileText />} title={t("resume.edit.title")} description={t("resume.edit.description")} />}
      {body}
    </PageContainer>
  );
}
