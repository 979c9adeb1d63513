/**
 * The user's mock interviews: a table from 768 px, cards below, ten a page.
 * A running record opens its live page (resumed), any other its report;
 * running records can be finished from here.
 */
import { Loader2 } from "lucide-react";
import { useState, type KeyboardEvent } from "react";
import { useTranslation } from "react-i18next";
import { useLocation, useNavigate } from "react-router";
import { toast } from "sonner";
import { useQueryClient } from "@tanstack/react-query";
import { Badge, Button, Pagination, Table, TableBody, TableCell, TableHead, TableHeader, TableRow, useMediaQuery } from "@/components/ui";
import { useAuth } from "@/features/auth/auth-context";
import { positionCategoryIcon } from "@/features/positions/position-icon";
import { dayjs } from "@/lib/dates";
import { keepFromMe } from "@/lib/from-me-navigation";
import { finishMockInterview, isMockRecordActive, useMockInterviewRecords, type MockInterviewRecord } from "@/services/api-endpoint-hooks";
import { clearActiveMockSessionIf } from "@/services/mock-interview/active-session";
import { mockRecordLink, mockRecordStatusText } from "./mock-interview-rules";

export const mockRecordPageSize = 10;

function StatusBadge({ status }: { status: number }) {
  const { t } = useTranslation();
  const key = mockRecordStatusText[status];
  if (!key) return null;
  const tone = status === 1 ? "bg-green-500/15 text-green-700" : status === 2 ? "bg-amber-500/15 text-amber-700" : status === 3 ? "bg-blue-500/15 text-blue-700" : "bg-neutral-500/15 text-neutral-700";
  return (
    <Badge variant="outline" className={`border-transparent ${tone}`} data-slot="mock-record-status">
      {t(key)}
    </Badge>
  );
}

export function MockRecordList() {
  const { t } = useTranslation();
  const { isAuthenticated, requestLogin } = useAuth();
  const wide = useMediaQuery("(min-width: 768px)");
  const navigate = useNavigate();
  const location = useLocation();
  const queryClient = useQueryClient();
  const [page, setPage] = useState(1);
  const [finishing, setFinishing] = useState<number | null>(null);
  const records = useMockInterviewRecords({ page, size: mockRecordPageSize }, isAuthenticated);

  const open = (record: MockInterviewRecord) => void navigate(keepFromMe(location.search, mockRecordLink(record)));
  const startPath = keepFromMe(location.search, "/mock-interview-start");
  const start = () => (isAuthenticated ? void navigate(startPath) : requestLogin());
  const finish = async (record: MockInterviewRecord) => {
    setFinishing(record.id);
    try {
      await finishMockInterview(record.id);
      clearActiveMockSessionIf(record.id);
      await queryClient.invalidateQueries();
    } catch {
      toast.error(t("mockInterview.record.finishFailed"));
    } finally {
      setFinishing(null);
    }
  };

  const header = (
    <header className="flex flex-wrap items-start justify-between gap-3">
      <div className="min-w-0 space-y-1">
        <p className="text-xs font-medium tracking-wide text-muted-foreground uppercase">{t("mockInterview.record.eyebrow")}</p>
        <h1 className="text-2xl font-semibold tracking-tight">{t("mockInterview.record.title")}</h1>
        <p className="text-sm text-muted-foreground">{t("mockInterview.record.description")}</p>
      </div>
      <Button onClick={start} data-slot="start-mock-from-list">
        {t("mockInterview.record.startMockInterview")}
      </Button>
    </header>
  );

  if (isAuthenticated && records.data === undefined) return null;
  const shown = records.data?.records ?? [];
  const count = records.data?.count ?? 0;
  const pageCount = Math.ceil(count / mockRecordPageSize);

  const finishButton = (record: MockInterviewRecord) =>
    isMockRecordActive(record.status) && (
      <Button
        size="sm"
        variant="outline"
        disabled={finishing === record.id}
        onClick={(event) => {
          event.stopPropagation();
          void finish(record);
        }}
        onKeyDown={(event) => event.stopPropagation()}
        data-slot="finish-mock-record"
      >
        {finishing === record.id && <Loader2 className="animate-spin" />}
        {finishing === record.id ? t("mockInterview.record.finishing") : t("mockInterview.record.finish")}
      </Button>
    );
  const onKey = (record: MockInterviewRecord) => (event: KeyboardEvent) => {
    if (event.target !== event.currentTarget || (event.key !== "Enter" && event.key !== " ")) return;
    event.preventDefault();
    open(record);
  };
  const position = (record: MockInterviewRecord) => (
    <span className="flex min-w-0 items-center gap-1.5">
      {positionCategoryIcon(record.position)}
      <span className="truncate">{record.position || t("common.none")}</span>
    </span>
  );
  const startTime = (record: MockInterviewRecord) => (record.start_time ? dayjs.unix(record.start_time).format("MMM D, YYYY h:mm A") : t("common.none"));

  let body;
  if (!isAuthenticated || shown.length === 0) {
    body = (
      <div className="flex flex-col items-center gap-3 rounded-xl border py-16 text-center" data-slot="mock-records-empty">
        <h2 className="text-base font-semibold">{t("mockInterview.record.empty.title")}</h2>
        <p className="max-w-md text-sm text-muted-foreground">{t("mockInterview.record.empty.description")}</p>
        <Button onClick={start}>{t("mockInterview.record.empty.startButton")}</Button>
      </div>
    );
  } else if (wide) {
    body = (
      <Table data-slot="mock-record-table">
        <TableHeader>
          <TableRow>
            <TableHead>{t("interview.table.position")}</TableHead>
            <TableHead className="text-center">{t("interview.table.status")}</TableHead>
            <TableHead>{t("interview.table.startTime")}</TableHead>
            <TableHead className="text-center">{t("interview.table.actions")}</TableHead>
          </TableRow>
        </TableHeader>
        <TableBody>
          {shown.map((record) => (
            <TableRow key={record.id} data-slot="mock-record-row" data-record={record.id} tabIndex={0} className="cursor-pointer" onClick={() => open(record)} onKeyDown={onKey(record)}>
              <TableCell className="font-medium">{position(record)}</TableCell>
              <TableCell className="text-center">
                <StatusBadge status={record.status} />
              </TableCell>
              <TableCell>{startTime(record)}</TableCell>
              <TableCell>
                <div className="flex items-center justify-center gap-1">
                  <Button
                    size="sm"
                    variant="ghost"
                    onClick={(event) => {
                      event.stopPropagation();
                      open(record);
                    }}
                  >
                    {t("common.details")}
                  </Button>
                  {finishButton(record)}
                </div>
              </TableCell>
            </TableRow>
          ))}
        </TableBody>
      </Table>
    );
  } else {
    body = (
      <ul className="space-y-3" data-slot="mock-record-cards">
        {shown.map((record) => (
          <li
            key={record.id}
            data-slot="mock-record-row"
            data-record={record.id}
            tabIndex={0}
            className="cursor-pointer space-y-2 rounded-xl border bg-card p-4"
            onClick={() => open(record)}
            onKeyDown={onKey(record)}
          >
            <div className="flex items-start justify-between gap-2">
              <span className="font-medium">{position(record)}</span>
              <StatusBadge status={record.status} />
            </div>
            <div className="flex flex-wrap items-center justify-between gap-2 text-xs text-muted-foreground">
              <span>{startTime(record)}</span>
              {finishButton(record)}
            </div>
          </li>
        ))}
      </ul>
    );
  }

  return (
    <section className="mx-auto flex w-full max-w-6xl flex-col gap-4 px-4 py-4 md:px-8 md:py-8" data-slot="mock-record-list">
      {header}
      {isAuthenticated && <p className="text-sm text-muted-foreground" data-slot="mock-record-total">{t("interview.totalRecords", { count })}</p>}
      {body}
      {pageCount > 1 && <Pagination page={page} pageCount={pageCount} onPageChange={setPage} />}
    </section>
  );
}
