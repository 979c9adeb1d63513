/**
 * The interface texts as the pages show them: every route, in English and in
 * Chinese, signed in (with data of its own in the page's language) and, for
 * the routes a guest can open, as a guest. Each page is searched, in its
 * visible text, its labels and its title, for a raw text key ("nav.home") and
 * for text of the other language: Chinese characters on an English page, an
 * English interface text on a Chinese page. One test per route and language,
 * so no test's time grows with the list.
 */
import type { Page } from "@playwright/test";
import { en } from "../src/i18n/locales/en";
import { zh } from "../src/i18n/locales/zh";
import { expect, test } from "./fixtures";
import { serviceCall, standin } from "./standin";

type Language = "en" | "zh";
type Tree = { readonly [key: string]: string | readonly string[] | Tree };

function leaves(tree: Tree, prefix = ""): [string, string][] {
  return Object.entries(tree).flatMap(([key, value]) => {
    const path = prefix ? `${prefix}.${key}` : key;
    if (typeof value === "string") return [[path, value] as [string, string]];
    if (Array.isArray(value)) return value.map((line, index) => [`${path}.${index}`, line as string] as [string, string]);
    return leaves(value as Tree, path);
  });
}

const namespaces = Object.keys(en);
/** A dotted path that starts with a namespace of the texts: what a key that did not resolve looks like. */
const rawKeyPattern = new RegExp(`(?<![\\w.@/-])(?:${namespaces.join("|")})(?:\\.[A-Za-z0-9_-]+)+(?![\\w@/-])`, "g");
/** The last segment of a file name ("share.png") is no key's. */
const fileExtension = /\.(?:png|jpe?g|gif|svg|webp|ico|pdf|docx?|xlsx?|csv|txt|md|json|zip|exe|msi|dmg|html?)$/i;
const han = /[\u3000-\u303f\u3400-\u9fff\uff00-\uffef]/u;

/**
 * English interface texts whose Chinese text differs and that read as
 * English words (a Chinese page may show "AI", "Q&A" or "Ctrl+Shift+A" as
 * they are).
 */
const chineseTexts = new Map(leaves(zh as unknown as Tree));
const englishOnlyTexts = new Set(
  leaves(en as unknown as Tree)
    .filter(([key, text]) => chineseTexts.get(key) !== text && /[A-Za-z]{3,}/.test(text) && !/\{\{/.test(text))
    .map(([, text]) => text.trim()),
);

/** The names and words of the data each test creates, in the page's language. */
const data = {
  en: { company: "Acme", position: "Backend engineer", name: "Sweep", word: "Kubernetes", experience: "Built a search engine", project: "Payment gateway" },
  zh: { company: "示例科技", position: "后端工程师", name: "演练", word: "云原生", experience: "搭建了搜索引擎", project: "支付网关" },
};

interface Seed {
  token: string;
  language: Language;
}

const seeds = {
  record: async ({ token, language }: Seed, type: 1 | 2 = 1) =>
    (await serviceCall<{ record_id: number }>(token, "POST", "/copilot/create", { company: data[language].company, position: data[language].position, interview_type: type })).record_id,
  resume: async ({ token, language }: Seed) =>
    (await standin.seedResume(token, { name: data[language].name, work_experience: [data[language].experience], project_experience: [data[language].project] })).resume_id,
  knowledgeGroup: async ({ token, language }: Seed) => (await standin.seedKnowledgeGroups(token, 1, data[language].name)).ids[0]!,
  /** A finished mock interview of the page's language's position. */
  mockRecord: async ({ token, language }: Seed) => {
    const { data: session } = await serviceCall<{ data: { session_id: number } }>(token, "POST", "/realtime_mock/sessions", { position: data[language].position });
    await serviceCall(token, "POST", "/realtime_mock/finish", { record_id: session.session_id });
    return session.session_id;
  },
  hotwordLibrary: async ({ token, language }: Seed) => (await standin.seedHotwordLibraries(token, 1, data[language].name, [{ word: data[language].word }])).ids[0]!,
};

interface Route {
  /** The route as the router names it. */
  route: string;
  /** The address to open; signed-in routes may create their data first. */
  open(seed: Seed): Promise<string> | string;
  /** The address a guest opens, for routes a guest can open (not those naming the user's data). */
  guest?: string;
  /** Addresses that only lead elsewhere, or need no account: swept as a guest only. */
  guestOnly?: boolean;
  /** Pages with texts of their own on a phone (the narrow layout): swept on a phone too. */
  phone?: boolean;
  /** What shows that the page has its content, beyond the network being quiet. */
  ready?(page: Page): Promise<void>;
  /** For a dialog route: opens the dialog over the page, as the page's button does. */
  openDialog?(page: Page, texts: typeof en): Promise<void>;
  /** Text of the other language that belongs on this page: the service's own words. */
  allow?: RegExp[];
}

const at = (path: string) => () => path;

/** A list page, opened after its data was created (a guest sees it without). */
const listWith = (path: string, create: (seed: Seed) => Promise<unknown>): Route => ({
  route: path,
  guest: path,
  open: async (seed) => {
    await create(seed);
    return path;
  },
});

const routes: Route[] = [
  { route: "/", open: at("/"), guest: "/", guestOnly: true },
  { route: "/home", open: at("/home"), guest: "/home", phone: true },
  { route: "/copilot", open: at("/copilot"), guest: "/copilot", phone: true },
  { route: "/copilot?tab=written", open: at("/copilot?tab=written"), guest: "/copilot?tab=written", phone: true },
  { route: "/copilot?tab=mock", open: at("/copilot?tab=mock"), guest: "/copilot?tab=mock", phone: true },
  // The list's small label is English in both languages.
  { ...listWith("/interview", (s) => seeds.record(s)), allow: [/^Interview records$/] },
  { route: "/interview/start", open: at("/interview/start"), guest: "/interview/start" },
  {
    route: "/interview/:slug",
    open: async (seed) => `/interview/${await seeds.record(seed)}`,
    ready: (page) => expect(page.locator("[data-slot=ready-screen]")).toBeVisible(),
  },
  listWith("/written-test", (s) => seeds.record(s, 2)),
  // The dialogs a page opens over itself (their route is kept in the history's state, not the address).
  {
    route: "/start-interview",
    open: at("/interview"),
    openDialog: (page, texts) => page.getByRole("button", { name: texts.buttons.startInterview, exact: true }).first().click(),
    allow: [/^Interview records$/],
  },
  {
    route: "/start-written-test",
    open: at("/written-test"),
    openDialog: (page, texts) => page.getByRole("button", { name: texts.buttons.startWrittenTest, exact: true }).first().click(),
  },
  {
    route: "/delete-interview",
    open: async (seed) => {
      await seeds.record(seed);
      return "/interview";
    },
    openDialog: (page, texts) => page.getByRole("button", { name: texts.common.delete, exact: true }).first().click(),
    allow: [/^Interview records$/],
  },
  { route: "/mock-interview", open: at("/mock-interview"), guest: "/mock-interview" },
  { route: "/mock-interview/:slug", open: ({ language }) => `/mock-interview/${encodeURIComponent(data[language].position)}` },
  // The job taxonomy's families and positions are English in both languages.
  { route: "/mock-interview-start", open: at("/mock-interview-start"), guest: "/mock-interview-start", allow: [/^Education$/] },
  listWith("/mock-interview-record", (s) => seeds.mockRecord(s)),
  {
    route: "/mock-interview-record/:slug",
    open: async (seed) => `/mock-interview-record/${await seeds.mockRecord(seed)}`,
    // The interviewer's welcome is the service's own text.
    allow: [/^Welcome to your mock interview for the .* position\. I am your interviewer today\. To begin, please introduce yourself\.$/],
  },
  { route: "/mock-interview/test", open: at("/mock-interview/test"), guest: "/mock-interview/test", guestOnly: true },
  { route: "/mock-interview-demo", open: at("/mock-interview-demo"), guest: "/mock-interview-demo", guestOnly: true },
  listWith("/prediction", (s) => seeds.resume(s)),
  {
    route: "/prediction/:slug",
    open: async (seed) => {
      await standin.guideSettings(600_000);
      const resumeId = await seeds.resume(seed);
      const { record_id: id } = await serviceCall<{ record_id: number }>(seed.token, "POST", `/prediction/${resumeId}/predict`, { jd: "" });
      return `/prediction/${id}`;
    },
  },
  listWith("/resume", (s) => seeds.resume(s)),
  { route: "/resume/:slug (new)", open: at("/resume/0"), guest: "/resume/0" },
  { route: "/resume/:slug", open: async (seed) => `/resume/${await seeds.resume(seed)}` },
  { route: "/resume/diagnose", open: async (seed) => `/resume/diagnose?resumeId=${await seeds.resume(seed)}`, guest: "/resume/diagnose" },
  { route: "/resume/diagnosis-history", open: async (seed) => `/resume/diagnosis-history?resumeId=${await seeds.resume(seed)}`, guest: "/resume/diagnosis-history" },
  { route: "/resume/diagnosis-detail", open: at("/resume/diagnosis-detail"), guest: "/resume/diagnosis-detail" },
  {
    route: "/resume/prediction",
    guest: "/resume/prediction",
    open: async (seed) => `/resume/prediction?resumeId=${await seeds.resume(seed)}`,
  },
  listWith("/knowledge", (s) => seeds.knowledgeGroup(s)),
  { route: "/knowledge/create", open: at("/knowledge/create"), guest: "/knowledge/create" },
  { route: "/knowledge/:id", open: async (seed) => `/knowledge/${await seeds.knowledgeGroup(seed)}` },
  listWith("/hotwords", (s) => seeds.hotwordLibrary(s)),
  { route: "/hotwords/create", open: at("/hotwords/create"), guest: "/hotwords/create" },
  { route: "/hotwords/:id", open: async (seed) => `/hotwords/${await seeds.hotwordLibrary(seed)}` },
  { route: "/me", open: at("/me"), guest: "/me", phone: true },
  { route: "/share", open: at("/share"), guest: "/share" },
  { route: "/client-download", open: at("/client-download"), guest: "/client-download" },
  {
    route: "/sync/:recordId",
    open: async (seed) => {
      const id = await seeds.record(seed);
      await serviceCall(seed.token, "POST", "/copilot/start", { record_id: id });
      const { short_token: shortToken } = await serviceCall<{ short_token: string }>(seed.token, "GET", "/login/generate_short_token");
      return `/sync/${id}?token=${shortToken}`;
    },
    ready: (page) => expect(page.locator("[data-slot=viewer-status]")).toHaveText(/^(Connected|已连接)$/),
  },
  { route: "/sync/:recordId (no token)", open: at("/sync/1"), guest: "/sync/1", guestOnly: true },
  { route: "/language-test", open: at("/language-test"), guest: "/language-test", guestOnly: true },
  { route: "/websocket-test", open: at("/websocket-test"), guest: "/websocket-test", guestOnly: true },
  { route: "/spec", open: at("/spec"), guest: "/spec", guestOnly: true },
  { route: "* (no such page)", open: at("/no/such/page"), guest: "/no/such/page", guestOnly: true },
];

interface Finding {
  text: string;
  where: string;
}

/** Every visible text of the page (one entry per text node), its labels and placeholders, and its title. */
async function shownTexts(page: Page): Promise<Finding[]> {
  return page.evaluate(() => {
    const found: { text: string; where: string }[] = [];
    const describe = (element: Element) => {
      const slot = element.closest("[data-slot]")?.getAttribute("data-slot");
      return `${element.tagName.toLowerCase()}${slot ? ` in [data-slot=${slot}]` : ""}`;
    };
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const parent = node.parentElement;
      const text = node.textContent?.trim() ?? "";
      if (!parent || !text || parent.closest("script, style, noscript, template")) continue;
      if (!parent.checkVisibility({ checkOpacity: false, checkVisibilityCSS: true })) continue;
      found.push({ text, where: describe(parent) });
    }
    for (const element of document.body.querySelectorAll("[placeholder], [title], [aria-label], [alt], [aria-description]")) {
      if (!element.checkVisibility({ checkOpacity: false, checkVisibilityCSS: true })) continue;
      for (const name of ["placeholder", "title", "aria-label", "alt", "aria-description"]) {
        const value = element.getAttribute(name)?.trim();
        if (value) found.push({ text: value, where: `${describe(element)} @${name}` });
      }
    }
    if (document.title.trim()) found.push({ text: document.title.trim(), where: "document title" });
    return found;
  });
}

/** Texts the interface kit writes as they are in either language: the dialog's screen-reader "Close". */
const kitTexts: { text: RegExp; where: RegExp }[] = [{ text: /^Close$/, where: /\[data-slot=dialog-close-button\]/ }];

/** What on the page is a raw key or text of the other language. */
function misplaced(texts: Finding[], language: Language, allow: RegExp[]): string[] {
  return texts.flatMap(({ text, where }) => {
    if (allow.some((pattern) => pattern.test(text))) return [];
    if (kitTexts.some((kit) => kit.text.test(text) && kit.where.test(where))) return [];
    const faults: string[] = [];
    for (const [key] of text.matchAll(rawKeyPattern)) {
      if (!fileExtension.test(key)) faults.push(`raw key "${key}" (${where}): ${text}`);
    }
    if (language === "en" && han.test(text)) faults.push(`Chinese on the English page (${where}): ${text}`);
    if (language === "zh" && englishOnlyTexts.has(text)) faults.push(`English text on the Chinese page (${where}): ${text}`);
    return faults;
  });
}

async function sweep(page: Page, route: Route, seed: Seed) {
  await page.addInitScript((language) => window.localStorage.setItem("brindlow_ui_language", language), seed.language);
  await page.goto(await route.open(seed));
  await page.waitForLoadState("networkidle");
  // The page's own loading notices are gone.
  await expect(page.getByRole("status").filter({ hasText: /^(Loading\.\.\.|加载中\.\.\.)$/ })).toHaveCount(0);
  await route.ready?.(page);
  if (route.openDialog) {
    await route.openDialog(page, seed.language === "zh" ? (zh as unknown as typeof en) : en);
    await expect(page.getByRole("dialog").or(page.getByRole("alertdialog"))).toBeVisible();
    await page.waitForLoadState("networkidle");
  }
  await expect(page.locator("html")).toHaveAttribute("lang", seed.language === "zh" ? "zh-CN" : "en");
  const texts = await shownTexts(page);
  // The page shows something at all, or the search proves nothing.
  expect(texts.filter(({ where }) => where !== "document title").length).toBeGreaterThan(0);
  expect(misplaced(texts, seed.language, route.allow ?? [])).toEqual([]);
}

test("the search finds a raw key, Chinese on an English page and an English text on a Chinese page", async ({ page }) => {
  await page.goto("/client-download");
  await page.waitForLoadState("networkidle");
  await page.evaluate((english) => {
    const probe = document.createElement("div");
    probe.innerHTML = `<p>mePage.personal.resume</p><p>Press common.save now</p><p>已复制</p><input placeholder="error.codes.1001.title"><p>${english}</p><p hidden>nav.home</p>`;
    document.body.append(probe);
  }, en.common.confirmDelete);
  const texts = await shownTexts(page);
  expect(misplaced(texts, "en", []).filter((fault) => fault.startsWith("raw key")).map((fault) => fault.split('"')[1])).toEqual(
    expect.arrayContaining(["mePage.personal.resume", "common.save", "error.codes.1001.title"]),
  );
  expect(misplaced(texts, "en", []).some((fault) => fault.includes("nav.home"))).toBe(false);
  expect(misplaced(texts, "en", []).some((fault) => fault.startsWith("Chinese on the English page") && fault.endsWith("已复制"))).toBe(true);
  expect(misplaced(texts, "zh", []).some((fault) => fault.startsWith("English text on the Chinese page") && fault.endsWith(en.common.confirmDelete))).toBe(true);
  // An address, a file name or an e-mail address is no key.
  expect(misplaced([{ text: "support@home.example, share.png, https://x.test/nav.home", where: "p" }], "en", [])).toEqual([]);
});

const screens = [
  { name: "", viewport: { width: 1280, height: 900 }, routes },
  { name: ", on a phone", viewport: { width: 390, height: 844 }, routes: routes.filter((route) => route.phone) },
];

for (const language of ["en", "zh"] as const) {
  for (const screen of screens) {
    test.describe(`the pages in ${language === "en" ? "English" : "Chinese"}${screen.name} show their texts, no raw key and no text of the other language`, () => {
      test.use({ viewport: screen.viewport });

      for (const route of screen.routes) {
        if (!route.guestOnly) {
          test(`${route.route}, signed in`, async ({ page, signedIn }) => {
            await sweep(page, route, { token: signedIn.token, language });
          });
        }
        const guestAddress = route.guest;
        if (guestAddress !== undefined) {
          test(`${route.route}, as a guest`, async ({ page }) => {
            await sweep(page, { ...route, open: () => guestAddress }, { token: "", language });
          });
        }
      }
    });
  }
}
