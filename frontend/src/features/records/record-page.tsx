/**
 * The plain record pages "/interview" and "/written-test": a simpler layout
 * over the same record list, one kind each.
 */
import { ClipboardList, MessagesSquare, Plus } from "lucide-react";
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { useLocation, useNavigate as useRouterNavigate } from "react-router";
import { Button, EmptyState, PageContainer, Pagination, Table, TableBody, TableCell, TableHead, TableHeader, TableRow, useMediaQuery } from "@/components/ui";
import { useAuth } from "@/features/auth/auth-context";
import { SignInRequiredState } from "@/features/auth/sign-in-dialog";
import { useStartInterviewModal, useStartWrittenTestModal } from "@/features/session/start-modals";
import { keepFromMe } from "@/lib/from-me-navigation";
import { useCopilotRecords, type CopilotRecordItem } from "@/services/api-endpoint-hooks";
import { InterviewType } from "@/services/service-enums";
import { useDeleteInterviewModal } from "./delete-interview-modal";
import { positionCategoryIcon } from "@/features/positions/position-icon";
import { recordPageCount, recordPageSize, RecordStatusBadge } from "./record-list";
import { formatRecordStartTimeEnglish } from "./record-status";

export function RecordPage({ kind }: { kind: "interview" | "writtenTest" }) {
  const { t } = useTranslation();
  const { isAuthenticated, isLoading } = useAuth();
  const wide = useMediaQuery("(min-width: 768px)");
  const navigate = useRouterNavigate();
  const location = useLocation();
  const deleteModal = useDeleteInterviewModal();
  const startInterview = useStartInterviewModal();
  const startWrittenTest = useStartWrittenTestModal();
  const writtenTest = kind === "writtenTest";
  const [page, setPage] = useState(1);

  // Each page asks for its own kind only.
  const type = writtenTest ? InterviewType.InterviewTypeWrittenTest : InterviewType.InterviewTypeInterview;
  const records = useCopilotRecords({ page, size: recordPageSize, type }, isAuthenticated);
  const count = records.data?.count ?? 0;
  const pageCount = recordPageCount(count);
  useEffect(() => {
    if (records.data && !records.isPlaceholderData && page > pageCount) setPage(pageCount);
  }, [records.data, records.isPlaceholderData, page, pageCount]);

  const start = () => (writtenTest ? startWrittenTest.open() : startInterview.open());
  const open = (record: CopilotRecordItem) => void navigate(keepFromMe(location.search, `/interview/${record.id}`));
  const Icon = writtenTest ? ClipboardList : MessagesSquare;
  const shown = records.data?.records ?? [];
  // Both plain pages count their records with the same text.
  const total = t("interview.totalRecords", { count });

  const actions = (record: CopilotRecordItem) => (
    <div className="flex justify-end gap-1" onClick={(e) => e.stopPropagation()} onKeyDown={(e) => e.stopPropagation()}>
      <Button size="sm" variant="outline" onClick={() => open(record)}>
        {t("common.details")}
      </Button>
      <Button size="sm" variant="ghost" className="text-destructive" onClick={() => deleteModal.open({ interviewId: Number(record.id) })}>
        {t("common.delete")}
      </Button>
    </div>
  );
  const onKey = (record: CopilotRecordItem) => (event: React.KeyboardEvent) => {
    if (event.target === event.currentTarget && (event.key === "Enter" || event.key === " ")) {
      event.preventDefault();
      open(record);
    }
  };

  let body;
  if (!isAuthenticated && !isLoading) body = <SignInRequiredState title={t("auth.loginRequired")} description={t("auth.loginDescription")} actionLabel={t("auth.loginAction")} />;
  else if (records.data === undefined) body = null;
  else if (shown.length === 0)
    body = writtenTest ? (
      <EmptyState
        icon={<ClipboardList />}
        title={t("writtenTest.noRecords")}
        description={wide ? t("writtenTest.description") : undefined}
        action={<Button variant="outline" onClick={start}>{t("writtenTest.startFirst")}</Button>}
      />
    ) : (
      <EmptyState
        icon={<span aria-hidden="true" className="text-3xl">🎯</span>}
        title={t("interview.empty.title")}
        description={t("interview.empty.description")}
        action={<Button onClick={start}>{t("interview.empty.startButton")}</Button>}
      />
    );
  else if (wide)
    body = (
      <Table data-slot="record-table">
        <TableHeader>
          <TableRow>
            <TableHead>{t("interview.table.company")}</TableHead>
            <TableHead>{t("interview.table.position")}</TableHead>
            <TableHead>{t("interview.table.status")}</TableHead>
            <TableHead>{t("interview.table.startTime")}</TableHead>
            <TableHead className="text-right">{t("interview.table.actions")}</TableHead>
          </TableRow>
        </TableHeader>
        <TableBody>
          {shown.map((record) => (
            <TableRow key={record.id} data-slot="record-row" tabIndex={0} className="cursor-pointer" onClick={() => open(record)} onKeyDown={onKey(record)}>
              <TableCell className="font-medium">{record.company || t("common.none")}</TableCell>
              <TableCell>
                <span className="flex items-center gap-1.5">{positionCategoryIcon(record.position)}{record.position || t("common.none")}</span>
              </TableCell>
              <TableCell><RecordStatusBadge status={record.status} /></TableCell>
              <TableCell data-slot="record-start">{formatRecordStartTimeEnglish(record.start_time)}</TableCell>
              <TableCell>{actions(record)}</TableCell>
            </TableRow>
          ))}
        </TableBody>
      </Table>
    );
  else
    body = (
      <ul className="space-y-3" data-slot="record-cards">
        {shown.map((record) => (
          <li key={record.id} data-slot="record-card" tabIndex={0} className="cursor-pointer space-y-2 rounded-xl border bg-card p-4" onClick={() => open(record)} onKeyDown={onKey(record)}>
            <div className="flex items-start justify-between gap-2">
              <div className="min-w-0">
                <p className="truncate font-medium">{record.company || t("common.none")}</p>
                <p className="flex items-center gap-1.5 text-sm text-muted-foreground">{positionCategoryIcon(record.position)}{record.position || t("common.none")}</p>
              </div>
              <RecordStatusBadge status={record.status} />
            </div>
            <p className="text-xs text-muted-foreground" data-slot="record-start">{formatRecordStartTimeEnglish(record.start_time)}</p>
            {actions(record)}
          </li>
        ))}
      </ul>
    );

  return (
    <PageContainer data-slot="record-page" data-kind={kind}>
      <header className="flex flex-wrap items-end justify-between gap-3">
        <div className="min-w-0">
          <p className="text-xs font-medium tracking-wide text-muted-foreground uppercase">{writtenTest ? "Written test records" : "Interview records"}</p>
          <h1 className="flex items-center gap-2 text-2xl font-semibold">
            <Icon className="size-6 text-primary" />
            {writtenTest ? t("writtenTest.title") : t("interview.title")}
          </h1>
          <p className="text-sm text-muted-foreground">{writtenTest ? t("writtenTest.description") : t("interview.description")}</p>
        </div>
        <div className="flex items-center gap-3">
          {isAuthenticated && records.data !== undefined && (
            <span className="text-sm text-muted-foreground" data-slot="record-total">
              {total}
            </span>
          )}
          <Button onClick={start}>
            <Plus />
            {writtenTest ? t("buttons.startWrittenTest") : t("buttons.startInterview")}
          </Button>
        </div>
      </header>
      {body}
      {isAuthenticated && records.data !== undefined && shown.length > 0 && (
        <footer className="flex items-center justify-between text-sm text-muted-foreground" data-slot="record-footer">
          <span>{total}</span>
          {/* The written-test page shows its page control only when there is more than one page. */}
          {(!writtenTest || pageCount > 1) && <Pagination page={page} pageCount={pageCount} onPageChange={setPage} />}
        </footer>
      )}
    </PageContainer>
  );
}
