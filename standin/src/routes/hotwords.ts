// /hotword/*: hot-word libraries (groups) and their words, each word
// optionally pinned. Words are matched without regard to case: a library
// never holds two words that differ only in case.
import { ErrorCode, HttpError, isPlainObject, sendJson } from "../http.js";
import type { RouteGroup } from "../router.js";
import type { User } from "../auth/store.js";
import { positiveInt, requireUser } from "./knowledge.js";

interface Hotword {
  word: string;
  pinned: boolean;
}

interface Library {
  id: number;
  user_id: number;
  group_name: string;
  enabled: boolean;
  last_used_at: number;
  created_at: number;
  updated_at: number;
  words: Hotword[];
}

/** Longest library name and longest word, in UTF-16 units. */
export const hotwordNameLimit = 40;
export const hotwordLengthLimit = 40;
const maxPageSize = 100;

const nowSeconds = () => Math.floor(Date.now() / 1000);
const bad = (message: string) => new HttpError(400, ErrorCode.invalidParameter, message);
const fold = (word: string) => word.toLocaleLowerCase();

function libraryName(value: unknown): string {
  const name = typeof value === "string" ? value.trim() : "";
  if (!name) throw bad("group_name is required");
  if (name.length > hotwordNameLimit) throw bad(`group_name holds at most ${hotwordNameLimit} characters`);
  return name;
}

function normalisedWord(value: unknown): string {
  const word = typeof value === "string" ? value.replace(/\s+/g, " ").trim() : "";
  if (!word) throw bad("a word must not be empty");
  if (word.length > hotwordLengthLimit) throw bad(`a word holds at most ${hotwordLengthLimit} characters`);
  return word;
}

export const hotwordRoutes: RouteGroup = {
  name: "hotwords",
  install(standin, routes, control) {
    const libraries = new Map<number, Library>();
    let nextId = 1;
    standin.onReset(() => {
      libraries.clear();
      nextId = 1;
    });

    const view = (l: Library) => ({
      id: l.id,
      group_name: l.group_name,
      word_count: l.words.length,
      pinned_count: l.words.filter((w) => w.pinned).length,
      enabled: l.enabled,
      last_used_at: l.last_used_at,
      updated_at: l.updated_at,
      created_at: l.created_at,
    });
    const libraryOf = (user: User, raw: unknown, field = "group_id"): Library => {
      const id = positiveInt(raw);
      if (id === null) throw bad(`${field} is required`);
      const library = libraries.get(id);
      // Another user's library reads as absent.
      if (!library || library.user_id !== user.user_id) throw new HttpError(404, ErrorCode.recordNotFound, "Hot-word library not found");
      return library;
    };
    const create = (user: User, name: string, at = nowSeconds()): Library => {
      const library: Library = { id: nextId++, user_id: user.user_id, group_name: name, enabled: true, last_used_at: 0, created_at: at, updated_at: at, words: [] };
      libraries.set(library.id, library);
      return library;
    };

    // {page, size, keyword?} → {list, count}; the keyword matches names and words.
    routes.get("/hotword/group/list", ({ req, res, url }) => {
      const user = requireUser(standin, req);
      const page = positiveInt(url.searchParams.get("page") ?? "1");
      const size = positiveInt(url.searchParams.get("size") ?? "10");
      if (page === null) throw bad("page must be a positive integer");
      if (size === null || size > maxPageSize) throw bad(`size must be between 1 and ${maxPageSize}`);
      const keyword = fold((url.searchParams.get("keyword") ?? "").trim());
      const found = [...libraries.values()]
        .filter((l) => l.user_id === user.user_id)
        .filter((l) => !keyword || fold(l.group_name).includes(keyword) || l.words.some((w) => fold(w.word).includes(keyword)))
        .sort((a, b) => b.created_at - a.created_at || b.id - a.id);
      sendJson(res, 200, { list: found.slice((page - 1) * size, page * size).map(view), count: found.length });
    });

    routes.get("/hotword/list", ({ req, res, url }) => {
      const user = requireUser(standin, req);
      const library = libraryOf(user, url.searchParams.get("group_id"));
      sendJson(res, 200, { list: library.words.map((w) => ({ ...w })) });
    });

    routes.post("/hotword/group/upsert", ({ req, res, body }) => {
      const user = requireUser(standin, req);
      const b = isPlainObject(body) ? body : {};
      const name = libraryName(b.group_name);
      if (b.id === undefined || b.id === 0) {
        sendJson(res, 200, { id: create(user, name).id });
        return;
      }
      const library = libraryOf(user, b.id, "id");
      library.group_name = name;
      library.updated_at = nowSeconds();
      sendJson(res, 200, { id: library.id });
    });

    routes.post("/hotword/group/delete", ({ req, res, body }) => {
      const user = requireUser(standin, req);
      const library = libraryOf(user, isPlainObject(body) ? body.id : undefined, "id");
      libraries.delete(library.id);
      sendJson(res, 200, {});
    });

    // {group_id, words: [{word, pinned}]}: adds the new words and sets `pinned` of the known ones.
    routes.post("/hotword/batch_upsert", ({ req, res, body }) => {
      const user = requireUser(standin, req);
      const b = isPlainObject(body) ? body : {};
      const library = libraryOf(user, b.group_id);
      if (!Array.isArray(b.words)) throw bad("words is required");
      const words = b.words.map((entry) => {
        if (!isPlainObject(entry)) throw bad("each word must be {word, pinned}");
        return { word: normalisedWord(entry.word), pinned: entry.pinned === true };
      });
      for (const { word, pinned } of words) {
        const known = library.words.find((w) => fold(w.word) === fold(word));
        if (known) {
          known.word = word;
          known.pinned = pinned;
        } else library.words.push({ word, pinned });
      }
      library.updated_at = nowSeconds();
      sendJson(res, 200, {});
    });

    // {group_id, words: [text]}: removes these words (case ignored).
    routes.post("/hotword/delete", ({ req, res, body }) => {
      const user = requireUser(standin, req);
      const b = isPlainObject(body) ? body : {};
      const library = libraryOf(user, b.group_id);
      if (!Array.isArray(b.words) || !b.words.every((w) => typeof w === "string")) throw bad("words must be a list of texts");
      const removed = new Set((b.words as string[]).map((w) => fold(w.replace(/\s+/g, " ").trim())));
      library.words = library.words.filter((w) => !removed.has(fold(w.word)));
      library.updated_at = nowSeconds();
      sendJson(res, 200, {});
    });

    // POST /hotwords/groups {token, count, prefix?, words?, enabled?}: seeds libraries for the token's
    // user (named "<prefix> 001", …; the first is the oldest) → {ids}.
    control.post("/hotwords/groups", ({ res, body }) => {
      const b = isPlainObject(body) ? body : {};
      const user = standin.auth.lookup(typeof b.token === "string" ? b.token : null);
      if (!user) throw bad("token must name a session");
      const count = positiveInt(b.count);
      if (count === null || count > 1000) throw bad("count must be between 1 and 1000");
      const prefix = typeof b.prefix === "string" ? b.prefix : "Library";
      const words = Array.isArray(b.words) ? b.words.map((w) => ({ word: normalisedWord(isPlainObject(w) ? w.word : w), pinned: isPlainObject(w) && w.pinned === true })) : [];
      const base = nowSeconds() - count;
      const ids = Array.from({ length: count }, (_, i) => {
        const library = create(user, `${prefix} ${String(i + 1).padStart(3, "0")}`, base + i);
        library.words = words.map((w) => ({ ...w }));
        library.enabled = b.enabled !== false;
        return library.id;
      });
      sendJson(res, 200, { ids });
    });

    control.get("/hotwords/groups", ({ res }) => sendJson(res, 200, { groups: [...libraries.values()] }));
  },
};
