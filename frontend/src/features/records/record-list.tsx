/**
 * `RecordList`: the user's interviews or written tests on the service, with
 * search, a status filter, the sort order, paging, the cross-device sync
 * link and deletion. A table at 768 px and wider, cards below.
 */
import { ArrowDownWideNarrow, ArrowUpNarrowWide, ClipboardList, Loader2, MessagesSquare, Plus, RefreshCw, Search, Smartphone, Trash2 } from "lucide-react";
import { useEffect, useState, type KeyboardEvent, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { useLocation, useNavigate as useRouterNavigate } from "react-router";
import { toast } from "sonner";
import {
  Badge,
  Button,
  EmptyState,
  mergeClassNames,
  Pagination,
  SearchInput,
  Skeleton,
  Table,
  TableBody,
  TableCell,
  TableHead,
  TableHeader,
  TableRow,
  useDebouncedSearch,
  useMediaQuery,
} from "@/components/ui";
import { useDesktopDownloadCopy } from "@/features/client-download/desktop-download-links-dialog";
import { useAuth } from "@/features/auth/auth-context";
import { SignInRequiredState } from "@/features/auth/sign-in-dialog";
import { keepFromMe } from "@/lib/from-me-navigation";
import { formatDuration } from "@/lib/format-duration";
import { useCopilotRecords, type CopilotRecordItem, type CopilotRecordQuery } from "@/services/api-endpoint-hooks";
import { displayErrorMessage } from "@/services/error-messages";
import { InterviewType } from "@/services/service-enums";
import { createSyncViewerLink } from "@/services/sync/sync-link";
import { useDeleteInterviewModal } from "./delete-interview-modal";
import { positionCategoryIcon } from "@/features/positions/position-icon";
import { durationTone, durationToneClass, hasRecordDuration, recordDurationOf } from "./record-duration";
import { RecordSyncLinkDialog } from "./record-sync-link-dialog";
import { formatRecordStartTime, isRecordActive, recordActionKey, recordStatusBadge, recordStatusFilters, type RecordStatusFilter } from "./record-status";

export type RecordListMode = "interview" | "writtenTest";

/** Records per page, in every record list. */
export const recordPageSize = 10;

/** The keyword is applied this long after the last change of the search field. */
export const recordSearchDelayMs = 300;

export interface RecordListProps {
  mode: RecordListMode;
  /** Opens the start dialog of the list's kind. */
  onCreate: () => void;
}

/** Whole pages of `count` records, at least one. */
export function recordPageCount(count: number): number {
  return Math.max(1, Math.ceil(count / recordPageSize));
}

/** Opens a record on Enter or Space, as a click does. */
function openOnKey(open: () => void) {
  return (event: KeyboardEvent) => {
    if (event.target !== event.currentTarget) return;
    if (event.key === "Enter" || event.key === " ") {
      event.preventDefault();
      open();
    }
  };
}

export function RecordList({ mode, onCreate }: RecordListProps) {
  const { t } = useTranslation();
  const { isAuthenticated, isLoading: authLoading, requestLogin } = useAuth();
  const wide = useMediaQuery("(min-width: 768px)");
  const navigate = useRouterNavigate();
  const location = useLocation();
  const deleteModal = useDeleteInterviewModal();
  const download = useDesktopDownloadCopy();
  const writtenTest = mode === "writtenTest";

  const search = useDebouncedSearch({ delayMs: recordSearchDelayMs });
  const keyword = search.keyword;
  // The page belongs to the keyword it was chosen for: a new keyword starts at the first page.
  const [paged, setPaged] = useState({ keyword, page: 0 });
  const page = paged.keyword === keyword ? paged.page : 0;
  const setPage = (next: number) => setPaged({ keyword, page: next });
  const [status, setStatus] = useState<RecordStatusFilter>("all");
  const [sortOrder, setSortOrder] = useState<"desc" | "asc">("desc");
  const [syncDialogRecord, setSyncDialogRecord] = useState<number | null>(null);
  const [openingSync, setOpeningSync] = useState<number | null>(null);

  const query: CopilotRecordQuery = {
    page: page + 1,
    size: recordPageSize,
    type: writtenTest ? InterviewType.InterviewTypeWrittenTest : InterviewType.InterviewTypeInterview,
    ...(keyword ? { keyword } : {}),
    ...(status !== "all" ? { status } : {}),
    sort_order: sortOrder,
  };
  const records = useCopilotRecords(query, isAuthenticated);
  const count = records.data?.count ?? 0;
  const pageCount = recordPageCount(count);

  useEffect(() => {
    if (records.data && !records.isPlaceholderData && page > pageCount - 1) setPage(pageCount - 1);
  }, [records.data, records.isPlaceholderData, page, pageCount]);

  const open = (record: CopilotRecordItem) => {
    const target = `/interview/${record.id}${writtenTest ? "?source=written-test" : ""}`;
    void navigate(keepFromMe(location.search, target));
  };

  const openSync = async (record: CopilotRecordItem) => {
    if (!isAuthenticated) return requestLogin();
    if (wide) return setSyncDialogRecord(record.id);
    setOpeningSync(record.id);
    try {
      const link = await createSyncViewerLink(record.id);
      window.location.assign(link);
    } catch {
      toast.error(t("recordList.sync.failed"));
      setOpeningSync(null);
    }
  };

  // Written tests run only in the desktop client: on a phone the start buttons copy its address.
  const copiesDownload = writtenTest && !wide;
  const start = () => {
    if (copiesDownload) return void download.copy();
    if (!isAuthenticated) return requestLogin();
    onCreate();
  };
  const startLabel = writtenTest ? t("buttons.startWrittenTest") : t("buttons.startInterview");
  const filtered = keyword !== "" || status !== "all";
  const resetFilters = () => {
    search.clear();
    setStatus("all");
    setPage(0);
  };

  const shown = records.data?.records ?? [];
  const refreshing = records.isFetching && records.data !== undefined;
  let body: ReactNode;
  if (!isAuthenticated && !authLoading) {
    body = <SignInRequiredState title={t("auth.loginRequired")} description={t("auth.loginDescription")} actionLabel={t("auth.loginAction")} />;
  } else if (records.data === undefined && records.isError) {
    body = (
      <EmptyState
        title={t("recordList.errorTitle")}
        description={displayErrorMessage(records.error) ?? t("recordList.errorDescription")}
        action={
          <Button variant="outline" onClick={() => void records.refetch()}>
            <RefreshCw />
            {t("recordList.retry")}
          </Button>
        }
      />
    );
  } else if (records.data === undefined) {
    body = wide ? (
      <div className="space-y-2" data-slot="record-list-loading">
        {Array.from({ length: 6 }, (_, i) => <Skeleton key={i} className="h-11 w-full" />)}
      </div>
    ) : (
      <div className="space-y-3" data-slot="record-list-loading">
        {Array.from({ length: 4 }, (_, i) => <Skeleton key={i} className="h-28 w-full" />)}
      </div>
    );
  } else if (shown.length === 0 && filtered) {
    body = (
      <EmptyState
        icon={<Search />}
        title={t("recordList.filteredEmptyTitle")}
        description={t("recordList.filteredEmptyDescription")}
        action={<Button variant="outline" onClick={resetFilters}>{t("recordList.resetFilters")}</Button>}
      />
    );
  } else if (shown.length === 0) {
    body = (
      <EmptyState
        icon={writtenTest ? <ClipboardList /> : <MessagesSquare />}
        title={writtenTest ? t("writtenTest.empty.title") : t("interview.empty.title")}
        description={writtenTest ? t("writtenTest.empty.description") : t("interview.empty.description")}
        action={
          <Button onClick={start}>
            <Plus />
            {copiesDownload ? t("recordList.mobileWrittenTest.downloadClient") : writtenTest ? t("writtenTest.empty.startButton") : t("interview.empty.startButton")}
          </Button>
        }
      />
    );
  } else {
    const actions = (record: CopilotRecordItem) => (
      <div className="flex flex-wrap items-center justify-center gap-1" onClick={(e) => e.stopPropagation()} onKeyDown={(e) => e.stopPropagation()}>
        <Button size="sm" variant="outline" onClick={() => open(record)}>
          {t(recordActionKey(record.status))}
        </Button>
        {isRecordActive(record.status) && (
          <Button size="sm" variant="ghost" disabled={openingSync === record.id} onClick={() => void openSync(record)}>
            {openingSync === record.id ? <Loader2 className="animate-spin" /> : <Smartphone />}
            {openingSync === record.id ? t("recordList.sync.opening") : t("recordList.sync.action")}
          </Button>
        )}
        <Button size="sm" variant="ghost" className="text-destructive" onClick={() => deleteModal.open({ interviewId: Number(record.id), recordType: mode })}>
          <Trash2 />
          {t("common.delete")}
        </Button>
      </div>
    );
    body = wide ? (
      <Table className="table-fixed" data-slot="record-table">
        <TableHeader>
          <TableRow>
            <TableHead className="w-[18%]">{t("interview.table.company")}</TableHead>
            <TableHead className="w-[22%]">{t("interview.table.position")}</TableHead>
            <TableHead className="w-[12%] text-center">{t("interview.table.status")}</TableHead>
            <TableHead className="w-[18%]">{t("interview.table.startTime")}</TableHead>
            <TableHead className="w-[13%]">{t("interview.table.duration")}</TableHead>
            <TableHead className="w-[17%] text-center">{t("interview.table.actions")}</TableHead>
          </TableRow>
        </TableHeader>
        <TableBody>
          {shown.map((record) => (
            <TableRow key={record.id} data-slot="record-row" tabIndex={0} className="cursor-pointer" onClick={() => open(record)} onKeyDown={openOnKey(() => open(record))}>
              <TableCell className="truncate font-medium">{record.company || t("common.none")}</TableCell>
              <TableCell>
                <span className="flex min-w-0 items-center gap-1.5">
                  {positionCategoryIcon(record.position)}
                  <span className="truncate">{record.position || t("common.none")}</span>
                </span>
              </TableCell>
              <TableCell className="text-center"><RecordStatusBadge status={record.status} /></TableCell>
              <TableCell data-slot="record-start">{formatRecordStartTime(record.start_time)}</TableCell>
              <TableCell><RecordDuration record={record} /></TableCell>
              <TableCell>{actions(record)}</TableCell>
            </TableRow>
          ))}
        </TableBody>
      </Table>
    ) : (
      <ul className="space-y-3" data-slot="record-cards">
        {shown.map((record) => (
          <li
            key={record.id}
            data-slot="record-card"
            tabIndex={0}
            className="cursor-pointer space-y-2 rounded-xl border bg-card p-4 focus-visible:ring-[3px] focus-visible:ring-ring/50 focus-visible:outline-none"
            onClick={() => open(record)}
            onKeyDown={openOnKey(() => open(record))}
          >
            <div className="flex items-start justify-between gap-2">
              <div className="min-w-0">
                <p className="truncate font-medium">{record.company || t("common.none")}</p>
                <p className="flex items-center gap-1.5 text-sm text-muted-foreground">
                  {positionCategoryIcon(record.position)}
                  <span className="truncate">{record.position || t("common.none")}</span>
                </p>
              </div>
              <RecordStatusBadge status={record.status} />
            </div>
            <div className="flex flex-wrap items-center justify-between gap-2 text-xs text-muted-foreground">
              <span data-slot="record-start">{formatRecordStartTime(record.start_time)}</span>
              <RecordDuration record={record} />
            </div>
            {actions(record)}
          </li>
        ))}
      </ul>
    );
  }

  return (
    <section className="space-y-4" data-slot="record-list" data-mode={mode}>
      <header className="flex flex-wrap items-start justify-between gap-3">
        <div className="flex min-w-0 items-start gap-3">
          <span className="flex size-10 shrink-0 items-center justify-center rounded-lg bg-primary/10 text-primary">
            {writtenTest ? <ClipboardList className="size-5" /> : <MessagesSquare className="size-5" />}
          </span>
          <div className="min-w-0">
            <h2 className="text-lg font-semibold">{writtenTest ? t("writtenTest.title") : t("interview.title")}</h2>
            {wide && <p className="text-sm text-muted-foreground">{writtenTest ? t("writtenTest.description") : t("interview.description")}</p>}
          </div>
        </div>
        {!(copiesDownload && !isAuthenticated) && (
          <Button onClick={start}>
            <Plus />
            {copiesDownload ? t("recordList.mobileWrittenTest.downloadClient") : startLabel}
          </Button>
        )}
      </header>

      {isAuthenticated && (
        <div className="flex flex-col gap-2 md:flex-row md:items-center">
          <SearchInput
            className="flex-1"
            {...search.fieldProps}
            placeholder={t("recordList.searchPlaceholder")}
            aria-label={t("recordList.searchLabel")}
          />
          <div role="group" aria-label={t("recordList.statusLabel")} className="flex flex-wrap gap-1">
            {recordStatusFilters.map((filter) => (
              <Button
                key={filter.value}
                size="sm"
                variant={status === filter.value ? "default" : "outline"}
                aria-pressed={status === filter.value}
                onClick={() => {
                  setStatus(filter.value);
                  setPage(0);
                }}
              >
                {t(filter.label)}
              </Button>
            ))}
          </div>
          <Button
            size="sm"
            variant="outline"
            aria-label={t("recordList.sortLabel")}
            onClick={() => {
              setSortOrder((order) => (order === "desc" ? "asc" : "desc"));
              setPage(0);
            }}
          >
            {sortOrder === "desc" ? <ArrowDownWideNarrow /> : <ArrowUpNarrowWide />}
            {sortOrder === "desc" ? t("recordList.sortNewest") : t("recordList.sortOldest")}
          </Button>
        </div>
      )}

      <div className={mergeClassNames("transition-opacity", refreshing && "opacity-60")} aria-busy={refreshing}>
        {body}
      </div>

      {isAuthenticated && records.data !== undefined && (
        <footer className="flex flex-wrap items-center justify-between gap-2 text-sm text-muted-foreground">
          <span data-slot="record-total">
            {writtenTest ? t("writtenTest.totalRecords", { count }) : t("interview.totalRecords", { count })}
            {refreshing && <span className="ml-2">{t("recordList.refreshing")}</span>}
          </span>
          {pageCount > 1 && <Pagination page={page + 1} pageCount={pageCount} onPageChange={(next) => setPage(next - 1)} />}
        </footer>
      )}
      <RecordSyncLinkDialog open={syncDialogRecord !== null} recordId={syncDialogRecord} onOpenChange={(next) => !next && setSyncDialogRecord(null)} />
      {download.dialog}
    </section>
  );
}

export function RecordStatusBadge({ status }: { status: number }) {
  const { t } = useTranslation();
  const look = recordStatusBadge(status);
  return (
    <Badge variant="outline" className={mergeClassNames("border-transparent", look.className)} data-slot="record-status">
      {t(look.label)}
    </Badge>
  );
}

function RecordDuration({ record }: { record: CopilotRecordItem }) {
  if (!hasRecordDuration(record)) return <span data-slot="record-duration">-</span>;
  const seconds = recordDurationOf(record);
  const tone = durationTone(seconds);
  return (
    <span className="inline-flex items-center gap-1.5" data-slot="record-duration" data-tone={tone}>
      <span className={mergeClassNames("size-2 rounded-full", durationToneClass[tone])} />
      {formatDuration(seconds).trim()}
    </span>
  );
}
