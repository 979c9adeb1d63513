/**
 * The mock interview's position chooser: the taxonomy's positions as cards
 * with group chips, a search, eight cards a page, and the start button, which
 * resumes a mock interview still in progress (the stored one first) instead
 * of starting a second one.
 */
import { Loader2 } from "lucide-react";
import { useMemo, useState } from "react";
import { useTranslation } from "react-i18next";
import { useLocation, useNavigate } from "react-router";
import { Button, PageContainer, SearchInput, mergeClassNames, useDebouncedSearch } from "@/components/ui";
import { useAuth } from "@/features/auth/auth-context";
import { getJobTaxonomy } from "@/features/positions/job-taxonomy";
import { keepFromMe } from "@/lib/from-me-navigation";
import { fetchMockInterviewRecords, isMockRecordActive, useUserInfo } from "@/services/api-endpoint-hooks";
import { readActiveMockSession } from "@/services/mock-interview/active-session";
import {
  categoryChips,
  filterPositionCards,
  mockInterviewPath,
  mockRecordLink,
  pageButtons,
  positionCards,
  positionCardsPerPage,
  positionPageCount,
} from "./mock-interview-rules";

export function PositionChooser() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const location = useLocation();
  const { isAuthenticated, requestLogin } = useAuth();
  const user = useUserInfo({ query: { enabled: isAuthenticated } });
  const cards = useMemo(() => positionCards(getJobTaxonomy()), []);
  const chips = useMemo(() => categoryChips(cards), [cards]);
  const [category, setCategory] = useState<string | null>(null);
  const search = useDebouncedSearch();
  const [page, setPage] = useState(1);
  const [selected, setSelected] = useState<string | null>(null);
  const [starting, setStarting] = useState(false);

  const matches = useMemo(() => filterPositionCards(cards, category, search.keyword), [cards, category, search.keyword]);
  const pageCount = positionPageCount(matches.length);
  const current = Math.min(page, Math.max(1, pageCount));
  const shown = matches.slice((current - 1) * positionCardsPerPage, current * positionCardsPerPage);

  const chooseCategory = (next: string | null) => {
    setCategory(next);
    setPage(1);
  };
  const resetFilters = () => {
    search.clear();
    setCategory(null);
    setPage(1);
  };

  const start = async () => {
    if (!selected) return;
    if (!isAuthenticated) return requestLogin();
    setStarting(true);
    try {
      const { records } = await fetchMockInterviewRecords({ page: 1, size: 100 });
      const storedId = readActiveMockSession(user.data?.user_id)?.sessionId ?? null;
      const active = records.filter((r) => isMockRecordActive(r.status));
      const resume = active.find((r) => r.id === storedId) ?? active[0];
      await navigate(keepFromMe(location.search, resume ? mockRecordLink(resume) : mockInterviewPath(selected)));
    } catch (error) {
      console.warn("the mock interview could not be started", error instanceof Error ? error.message : error);
      setStarting(false);
    }
  };

  return (
    <PageContainer className="max-w-6xl" data-slot="mock-position-chooser">
      <header className="space-y-2 text-center">
        <div className="text-4xl" aria-hidden="true">
          🎯
        </div>
        <h1 className="text-2xl font-semibold tracking-tight">{t("mockInterview.index.title")}</h1>
        <p className="text-sm text-muted-foreground">{t("mockInterview.index.subtitle")}</p>
      </header>

      <SearchInput
        className="mx-auto w-full max-w-xl"
        value={search.text}
        onChange={(event) => {
          search.setText(event.target.value);
          setPage(1);
        }}
        placeholder={t("mockInterview.index.searchPlaceholder")}
        aria-label={t("mockInterview.index.searchPlaceholder")}
      />

      <div role="group" className="flex flex-wrap justify-center gap-2" data-slot="position-categories">
        {[null, ...chips].map((chip) => (
          <Button key={chip ?? ""} size="sm" variant={category === chip ? "default" : "outline"} aria-pressed={category === chip} onClick={() => chooseCategory(chip)}>
            {chip ?? t("mockInterview.index.categoryAll")}
          </Button>
        ))}
      </div>

      {selected && (
        <div className="rounded-lg border border-primary/40 bg-primary/5 px-4 py-2 text-center text-sm" data-slot="selected-position">
          {t("mockInterview.index.selectedPosition")}: <span className="font-medium">{selected}</span>
        </div>
      )}

      {matches.length === 0 ? (
        <div className="flex flex-col items-center gap-3 py-12 text-center" data-slot="position-no-results">
          <div className="text-4xl" aria-hidden="true">
            🔍
          </div>
          <h2 className="text-base font-semibold">{t("mockInterview.index.noResults.title")}</h2>
          <p className="max-w-sm text-sm text-muted-foreground">{t("mockInterview.index.noResults.description")}</p>
          <Button variant="outline" onClick={resetFilters}>
            {t("mockInterview.index.noResults.resetFilters")}
          </Button>
        </div>
      ) : (
        <ul className="grid grid-cols-1 gap-3 sm:grid-cols-2 lg:grid-cols-4" data-slot="position-cards">
          {shown.map((card) => (
            <li key={`${card.category}/${card.name}`}>
              <button
                type="button"
                data-slot="position-card"
                aria-pressed={selected === card.name}
                onClick={() => setSelected(card.name)}
                className={mergeClassNames(
                  "flex h-full w-full flex-col items-start gap-2 rounded-xl border bg-card p-4 text-left transition-colors hover:border-primary/50 focus-visible:ring-[3px] focus-visible:ring-ring/50 focus-visible:outline-none",
                  selected === card.name && "border-primary bg-primary/5 ring-2 ring-primary/30",
                )}
              >
                <span className="text-2xl" aria-hidden="true">
                  {card.icon}
                </span>
                <span className="font-medium">{card.name}</span>
                <span className="text-xs text-muted-foreground">{card.category}</span>
              </button>
            </li>
          ))}
        </ul>
      )}

      {pageCount > 1 && (
        <nav className="flex flex-wrap items-center justify-center gap-1" data-slot="position-pages">
          <Button size="sm" variant="outline" disabled={current <= 1} onClick={() => setPage(current - 1)}>
            {t("mockInterview.index.previousPage")}
          </Button>
          {pageButtons(current, pageCount).map((n) => (
            <Button key={n} size="sm" variant={n === current ? "default" : "outline"} aria-current={n === current ? "page" : undefined} onClick={() => setPage(n)}>
              {n}
            </Button>
          ))}
          <Button size="sm" variant="outline" disabled={current >= pageCount} onClick={() => setPage(current + 1)}>
            {t("mockInterview.index.nextPage")}
          </Button>
        </nav>
      )}

      <div className="flex justify-center">
        <Button size="lg" disabled={!selected || starting} onClick={() => void start()} data-slot="start-mock-interview">
          {starting && <Loader2 className="animate-spin" />}
          {starting ? t("mockInterview.index.startingInterview") : t("mockInterview.index.startInterview")}
        </Button>
      </div>
    </PageContainer>
  );
}
