/**
 * TranslationStore: the translation state of one record, plain TypeScript.
 * It asks the service for a translation of every completed question and
 * answer segment (one at a time per kind, so questions and answers translate
 * side by side but in order), keeps the results by `translationResultKey`
 * and applies new settings from the record, from the sync connection or
 * from the page.
 *
 * At most 24 keys wait or run. A key that finds the queue full waits for
 * room instead of failing, so a burst of completed answers is translated in
 * full once the queue drains. Failed keys stay failed for the life of the
 * page; aborts (language change, inactivity, disposal) are silent. What a
 * pause aborted or kept from being asked is asked for once the store is
 * active again.
 *
 * Settings can change on the service while the page runs (a new revision).
 * The service then refuses a request made with the older revision; that is
 * no failure of the translation: the store reads the record's current
 * settings once (`refreshSettings`) and, when they are newer, asks again
 * with them; when the kind's language changed, the refused segment (asked
 * for after the change) is translated into the new language, while the
 * segments seen before stay as they were.
 */
import { SnapshotStore } from "@/lib/snapshot-store";
import { translationUpdateEvent } from "./translation-event";
import {
  changedTranslationKinds,
  codePointLength,
  isOlderRevision,
  matchesTranslationLanguage,
  translationLanguageFor,
  translationSegmentsFor,
  translationSourceLimit,
  type TranslationSettings,
} from "./translation-segments";
import {
  isTranslationResult,
  isTranslationSettingsConflict,
  requestTranslation,
  revisionOf,
  translationResultKey,
  type TranslationKind,
  type TranslationRequest,
  type TranslationResult,
} from "./translation-stream";

/** The abort reason of requests cut short because the store went inactive. */
const pausedAbort = new DOMException("translation paused", "AbortError");

/** Keys that may wait or run at once. */
export const maxQueuedTranslations = 24;

export interface TranslationSnapshot {
  settings: TranslationSettings;
  results: ReadonlyMap<string, TranslationResult>;
  /** Result keys that failed or were refused. */
  errors: ReadonlySet<string>;
  /** Segment identities ([kind, source]) that are not translated in the current language. */
  skipped: ReadonlySet<string>;
}

export type RequestTranslationFn = (
  request: TranslationRequest,
  signal: AbortSignal,
  onResult: (result: TranslationResult) => void,
) => Promise<void>;

export interface TranslationStoreOptions {
  recordId: number;
  /** The sync viewer shows translations it receives and never requests any. */
  viewer?: boolean;
  request?: RequestTranslationFn;
  /** Reads the record's current settings (after the service refused an older revision). */
  refreshSettings?: () => Promise<TranslationSettings | null | undefined>;
}

/** A stored record as far as translation reads it. */
export interface TranslationRecord {
  info?: TranslationSettings | null;
  translations?: unknown[] | null;
  details?: { question?: unknown; answer?: unknown }[] | null;
}

/** The window event the sync viewer raises for "translation" and "translation_settings" messages. */
export { translationUpdateEvent };

export interface TranslationUpdateDetail {
  recordId: number;
  type: "translation" | "translation_settings";
  content: unknown;
}

export function segmentId(kind: TranslationKind, source: string): string {
  return JSON.stringify([kind, source]);
}

interface Waiting {
  kind: TranslationKind;
  segment: string;
}

export class TranslationStore {
  readonly state: SnapshotStore<TranslationSnapshot>;
  readonly recordId: number;
  readonly viewer: boolean;
  private active = false;
  private disposed = false;
  private readonly seen = new Set<string>();
  private readonly queued = new Set<string>();
  private waiting: Waiting[] = [];
  private readonly running = new Map<AbortController, TranslationKind>();
  private readonly chains: Record<TranslationKind, Promise<void>> = { question: Promise.resolve(), answer: Promise.resolve() };
  private readonly requestFn: RequestTranslationFn;
  private readonly refreshSettings: (() => Promise<TranslationSettings | null | undefined>) | undefined;
  /** The running read of the current settings, shared by every refused request. */
  private settingsRefresh: Promise<void> | null = null;

  constructor(options: TranslationStoreOptions) {
    this.recordId = options.recordId;
    this.viewer = options.viewer ?? false;
    this.requestFn = options.request ?? ((request, signal, onResult) => requestTranslation(request, signal, onResult));
    this.refreshSettings = options.refreshSettings;
    this.state = new SnapshotStore<TranslationSnapshot>({ settings: {}, results: new Map(), errors: new Set(), skipped: new Set() });
  }

  get snapshot(): TranslationSnapshot {
    return this.state.getSnapshot();
  }

  /** Queued or running keys (for tests and progress). */
  get queuedCount(): number {
    return this.queued.size;
  }

  get waitingCount(): number {
    return this.waiting.length;
  }

  /**
   * Inactive (paused, ended) the store aborts what runs and asks for nothing.
   * Active again, it asks for every segment seen meanwhile or cut short by the
   * pause that still has no complete translation, so a pause loses none.
   */
  setActive(active: boolean): void {
    if (this.active === active) return;
    this.active = active;
    if (!active) {
      this.abortRunning(pausedAbort);
      return;
    }
    this.pump();
    for (const id of this.seen) {
      const [kind, segment] = JSON.parse(id) as [TranslationKind, string];
      this.request(kind, segment);
    }
  }

  dispose(): void {
    this.disposed = true;
    this.active = false;
    this.waiting = [];
    this.abortRunning();
    this.state.clearListeners();
  }

  /** New settings; older revisions than the current ones are ignored. */
  applySettings(next: TranslationSettings): void {
    const current = this.snapshot.settings;
    if (isOlderRevision(next, current)) return;
    const settings: TranslationSettings = {
      question_translation_language: translationLanguageFor(next, "question"),
      answer_translation_language: translationLanguageFor(next, "answer"),
      translation_revision: revisionOf(next.translation_revision),
    };
    const changed = changedTranslationKinds(current, settings);
    let skipped = this.snapshot.skipped;
    if (changed.length > 0) {
      const nextSkipped = new Set(skipped);
      for (const id of this.seen) {
        const [kind] = JSON.parse(id) as [TranslationKind, string];
        if (changed.includes(kind)) nextSkipped.add(id);
      }
      skipped = nextSkipped;
      for (const [controller, kind] of this.running) if (changed.includes(kind)) controller.abort();
      this.waiting = this.waiting.filter((w) => !changed.includes(w.kind));
    }
    this.state.set({ ...this.snapshot, settings, skipped });
  }

  /** A loaded (or refreshed) record: its settings, its stored translations, its stored details skipped. */
  applyRecord(record: TranslationRecord): void {
    const info = record.info ?? {};
    this.applySettings(info);
    const stored = (record.translations ?? []).filter(
      (t): t is TranslationResult => isTranslationResult(t) && t.record_id === this.recordId,
    );
    for (const result of stored) this.storeResult({ ...result, complete: true });
    if (info.translation_revision !== undefined || stored.length > 0) {
      const skipped = new Set(this.snapshot.skipped);
      for (const detail of record.details ?? []) {
        for (const kind of ["question", "answer"] as const) {
          const text = detail[kind];
          if (typeof text !== "string") continue;
          for (const segment of translationSegmentsFor(kind, text, true)) skipped.add(segmentId(kind, segment));
        }
      }
      this.state.set({ ...this.snapshot, skipped });
    }
  }

  /** A "translation" or "translation_settings" message of the sync connection. */
  handleUpdate(detail: TranslationUpdateDetail): void {
    if (detail.recordId !== this.recordId) return;
    if (detail.type === "translation") {
      const result = detail.content;
      if (isTranslationResult(result) && matchesTranslationLanguage(this.snapshot.settings, result.kind, result.language)) this.storeResult(result);
      return;
    }
    if (detail.type === "translation_settings" && detail.content !== null && typeof detail.content === "object") {
      this.applySettings(detail.content as TranslationSettings);
    }
  }

  isSkipped(kind: TranslationKind, segment: string): boolean {
    return this.snapshot.skipped.has(segmentId(kind, segment));
  }

  /** Asks for the translation of a completed segment (once per key). */
  request(kind: TranslationKind, segment: string): void {
    this.seen.add(segmentId(kind, segment));
    const language = translationLanguageFor(this.snapshot.settings, kind);
    if (!this.shouldRequest(kind, segment, language)) return;
    const key = translationResultKey(kind, language, segment);
    const existing = this.snapshot.results.get(key);
    if ((existing && existing.complete !== false) || this.snapshot.errors.has(key) || this.queued.has(key)) return;
    if (this.queued.size >= maxQueuedTranslations) {
      if (!this.waiting.some((w) => w.kind === kind && w.segment === segment)) this.waiting.push({ kind, segment });
      return;
    }
    this.enqueue(kind, segment, language, key);
  }

  private shouldRequest(kind: TranslationKind, segment: string, language: string): boolean {
    return language !== "" && this.active && !this.viewer && !this.disposed && !this.isSkipped(kind, segment);
  }

  private enqueue(kind: TranslationKind, segment: string, language: string, key: string): void {
    this.queued.add(key);
    /** The store went inactive before or while this key ran: it is asked for again once active. */
    let interrupted = false;
    /** The refusal showed that the segment belongs to the service's newer settings in another language. */
    let retranslate = false;
    const task = async () => {
      for (let attempt = 0; ; attempt++) {
        if (!this.disposed && !this.active) interrupted = true;
        if (this.disposed || !this.active || translationLanguageFor(this.snapshot.settings, kind) !== language) return;
        if (codePointLength(segment) > translationSourceLimit[kind]) {
          this.fail(key);
          return;
        }
        const revision = revisionOf(this.snapshot.settings.translation_revision);
        const controller = new AbortController();
        this.running.set(controller, kind);
        try {
          await this.requestFn(
            { record_id: this.recordId, kind, source: segment, translation_revision: revision },
            controller.signal,
            (result) => {
              if (controller.signal.aborted || this.disposed) return;
              if (!matchesTranslationLanguage(this.snapshot.settings, result.kind, result.language)) return;
              this.storeResult(result);
            },
          );
          return;
        } catch (error) {
          if (controller.signal.aborted || this.disposed) {
            if (controller.signal.reason === pausedAbort) interrupted = true;
            return;
          }
          // Asked with settings older than the service's: ask once more with the current ones.
          if (attempt === 0 && isTranslationSettingsConflict(error) && (await this.newerSettingsThan(revision))) {
            if (translationLanguageFor(this.snapshot.settings, kind) === language) continue;
            // The service held the new settings when this segment was asked for, so the segment came
            // after the change: it is translated in the new language, not skipped as one seen before it.
            this.unskip(kind, segment);
            retranslate = true;
            return;
          }
          if (!this.disposed) this.fail(key);
          return;
        } finally {
          this.running.delete(controller);
        }
      }
    };
    this.chains[kind] = this.chains[kind].then(task).finally(() => {
      this.queued.delete(key);
      // Resumed before this key's task noticed the pause: ask again now (nothing while still inactive).
      if (interrupted || retranslate) this.request(kind, segment);
      this.pump();
    });
  }

  /** Reads the record's current settings (once for every request refused meanwhile); true when they are newer. */
  private async newerSettingsThan(revision: number): Promise<boolean> {
    const refresh = this.refreshSettings;
    if (!refresh) return false;
    this.settingsRefresh ??= refresh().then(
      (settings) => {
        if (settings && !this.disposed) this.applySettings(settings);
      },
      () => undefined,
    ).finally(() => {
      this.settingsRefresh = null;
    });
    await this.settingsRefresh;
    return !this.disposed && revisionOf(this.snapshot.settings.translation_revision) > revision;
  }

  /** Moves waiting keys into the queue while it has room. */
  private pump(): void {
    while (!this.disposed && this.active && this.queued.size < maxQueuedTranslations && this.waiting.length > 0) {
      const next = this.waiting.shift()!;
      this.request(next.kind, next.segment);
    }
  }

  private unskip(kind: TranslationKind, segment: string): void {
    const id = segmentId(kind, segment);
    if (!this.snapshot.skipped.has(id)) return;
    const skipped = new Set(this.snapshot.skipped);
    skipped.delete(id);
    this.state.set({ ...this.snapshot, skipped });
  }

  private storeResult(result: TranslationResult): void {
    const results = new Map(this.snapshot.results);
    results.set(translationResultKey(result.kind, result.language, result.source), result);
    this.state.set({ ...this.snapshot, results });
  }

  private fail(key: string): void {
    const errors = new Set(this.snapshot.errors);
    errors.add(key);
    const partial = this.snapshot.results.get(key);
    if (partial && partial.complete !== true) {
      const results = new Map(this.snapshot.results);
      results.set(key, { ...partial, failed: true });
      this.state.set({ ...this.snapshot, results, errors });
      return;
    }
    this.state.set({ ...this.snapshot, errors });
  }

  private abortRunning(reason?: unknown): void {
    for (const controller of this.running.keys()) controller.abort(reason);
  }
}
