/**
 * React adapters of the translation state: `TranslationProvider` owns one
 * `TranslationStore` per record and plugs `TranslatedBlock` into the answer
 * cards' translation slot; `TranslatedBlock` shows a question or answer with
 * its translation beside it.
 */
import { createContext, useContext, useEffect, useMemo, useState, type CSSProperties, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { MarkdownContent } from "@/components/markdown/markdown-content";
import { translationLanguageLabels, type TranslationLanguageCode } from "./translation-languages";
import { AnswerTranslationProvider } from "@/features/answers/translation-slot";
import { useSnapshot } from "@/lib/snapshot-store";
import { displayedTranslationSegments, translationLanguageFor, translationSegmentsFor, type TranslationSettings } from "./translation-segments";
import {
  TranslationStore,
  translationUpdateEvent,
  type RequestTranslationFn,
  type TranslationRecord,
  type TranslationUpdateDetail,
} from "./translation-store";
import { translationResultKey, type TranslationKind, type TranslationResult } from "./translation-stream";

const TranslationContext = createContext<TranslationStore | null>(null);

export function useTranslationStore(): TranslationStore | null {
  return useContext(TranslationContext);
}

export interface TranslationProviderProps {
  record: TranslationRecord | null | undefined;
  recordId: number;
  /** Requests run only while active (the record in progress, not paused, not a written test). */
  active: boolean;
  viewer?: boolean;
  /** Tests pass their own request function. */
  request?: RequestTranslationFn;
  /** Reads the record's current translation settings when the service refuses older ones. */
  refreshSettings?: () => Promise<TranslationSettings | null | undefined>;
  children: ReactNode;
}

export function TranslationProvider({ record, recordId, active, viewer = false, request, refreshSettings, children }: TranslationProviderProps) {
  const [store] = useState(() => new TranslationStore({ recordId, viewer, request, refreshSettings }));
  useEffect(() => () => store.dispose(), [store]);
  useEffect(() => {
    if (record) store.applyRecord(record);
  }, [store, record]);
  useEffect(() => {
    store.setActive(active);
  }, [store, active]);
  useEffect(() => {
    const listener = (event: Event) => store.handleUpdate((event as CustomEvent<TranslationUpdateDetail>).detail);
    window.addEventListener(translationUpdateEvent, listener);
    return () => window.removeEventListener(translationUpdateEvent, listener);
  }, [store]);
  return (
    <TranslationContext.Provider value={store}>
      <AnswerTranslationProvider
        render={({ kind, text, complete, eligible, fontSizePx, isMobile, children: original }) => (
          <TranslatedBlock kind={kind} source={text} complete={complete} eligible={eligible} fontSizePx={fontSizePx} isMobile={isMobile}>
            {original}
          </TranslatedBlock>
        )}
      >
        {children}
      </AnswerTranslationProvider>
    </TranslationContext.Provider>
  );
}

export interface TranslatedBlockProps {
  kind: TranslationKind;
  source: string;
  complete: boolean;
  eligible?: boolean;
  children: ReactNode;
  style?: CSSProperties;
  isMobile?: boolean;
  fontSizePx?: number;
}

export function TranslatedBlock(props: TranslatedBlockProps) {
  const store = useTranslationStore();
  if (!store || props.eligible === false || props.source.trim() === "") return <>{props.children}</>;
  return <TranslatedBlockWithStore store={store} {...props} />;
}

function TranslatedBlockWithStore({ store, kind, source, complete, children, style, isMobile, fontSizePx }: TranslatedBlockProps & { store: TranslationStore }) {
  const { t } = useTranslation();
  const { settings, results, errors, skipped } = useSnapshot(store.state);
  const language = translationLanguageFor(settings, kind);
  const ofKind = useMemo(() => [...results.values()].filter((r) => r.kind === kind), [results, kind]);
  const hasResults = ofKind.length > 0;
  const segments = useMemo(
    () => (language !== "" || hasResults ? translationSegmentsFor(kind, source, complete) : []),
    [language, hasResults, kind, source, complete],
  );
  const segmentsKey = JSON.stringify(segments);
  useEffect(() => {
    if (language === "") return;
    for (const segment of JSON.parse(segmentsKey) as string[]) store.request(kind, segment);
  }, [store, kind, language, segmentsKey]);

  const withResults = new Set(ofKind.filter((r) => language === "" || r.language === language).map((r) => r.source));
  const displayed = displayedTranslationSegments(kind, source, complete, withResults).map((segment) => {
    const result: TranslationResult | undefined =
      language !== "" ? results.get(translationResultKey(kind, language, segment)) : ofKind.find((r) => r.source === segment);
    const failed = (language !== "" && errors.has(translationResultKey(kind, language, segment))) || result?.failed === true;
    return { segment, result, failed, skipped: skipped.has(JSON.stringify([kind, segment])) };
  });
  const anyResult = displayed.some((d) => d.result !== undefined);
  const anyFailed = displayed.some((d) => d.failed);
  if ((language === "" && !hasResults) || (!anyResult && displayed.length > 0 && displayed.every((d) => d.skipped))) return <>{children}</>;

  const label = language in translationLanguageLabels ? t(translationLanguageLabels[language as TranslationLanguageCode]) : language;
  const shownLanguage = language || ofKind[0]?.language || "";
  const shownLabel = shownLanguage === language ? label : shownLanguage in translationLanguageLabels ? t(translationLanguageLabels[shownLanguage as TranslationLanguageCode]) : shownLanguage;
  let waiting: string | null = null;
  if (language !== "" && !anyResult && !anyFailed) {
    waiting = complete
      ? t("interview.translation.waiting")
      : kind === "answer"
        ? t("interview.translation.waitingForAnswer")
        : t("interview.translation.listening");
  }
  return (
    <div className="grid grid-cols-1 gap-3 sm:grid-cols-2" data-translation="parallel" data-kind={kind} style={style}>
      <div className="min-w-0">
        <div className="mb-1 text-xs font-medium text-muted-foreground">{t("interview.translation.original")}</div>
        {children}
      </div>
      <div className="min-w-0" data-testid={`translation-${kind}`}>
        <div className="mb-1 text-xs font-medium text-muted-foreground">{t("interview.translation.label", { language: shownLabel })}</div>
        {waiting !== null && <p className="text-sm text-muted-foreground">{waiting}</p>}
        {displayed.map(({ segment, result, failed }) => (
          <div key={segment} data-testid="translation-segment" data-complete={result?.complete === false ? "false" : "true"}>
            {result && result.text !== "" && (
              <MarkdownContent content={result.text} fitWidth streaming={result.complete === false && !failed} isMobile={isMobile} fontSizePx={fontSizePx} />
            )}
            {failed && <p className="text-sm text-destructive">{t("interview.translation.failed")}</p>}
          </div>
        ))}
      </div>
    </div>
  );
}
