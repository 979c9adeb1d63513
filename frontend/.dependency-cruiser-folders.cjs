/**
 * The second pass of the import check (`npm run imports`): folder cycles of
 * production code. Tests are left out, as a test reaches into the layers
 * above it through src/test. The cycles below are part of the design, each
 * with its reason (the folders of an entry may import each other, in any
 * order); any other cycle between folders fails the check.
 */
const layers = require("./.dependency-cruiser.cjs");

/** Tests and test support, as the layer check names them. */
const testsAndSupport = layers.forbidden.find((rule) => rule.name === "production-imports-test-support").from.pathNot;

const declaredFolderCycles = [
  {
    folders: ["src/features/answers", "src/features/questions"],
    reason:
      "the card and its helpers are shared: questions/session-message.ts (the card) carries the answer's tool trace (answers/tool-trace.ts), and the answers stream into cards",
  },
  {
    folders: ["src/features/session", "src/features/session-controls"],
    reason:
      "session-controls/ are the live session page's controls, which session/ composes; its header figures name the record's languages with session/recognition-languages.ts",
  },
  {
    folders: ["src/app", "src/app/shell", "src/pages"],
    reason:
      "the top layer is one unit: the router of app/ loads the page files, the layout file pages/_app.tsx names the shell of app/shell, and the shell finds the modal pages and the route handle in app/page-files.ts",
  },
];

const anchored = (folder) => `^${folder.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}$`;

/** One rule per folder that has declared partners, and one for all other folders. */
function folderCycleRules() {
  const partners = new Map();
  for (const { folders } of declaredFolderCycles) {
    for (const folder of folders) {
      partners.set(folder, [...(partners.get(folder) ?? []), ...folders.filter((other) => other !== folder)]);
    }
  }
  const rules = [...partners].map(([folder, others]) => ({
    name: "no-undeclared-folder-cycle",
    comment: `${folder} is in an import cycle with another folder that is not declared in .dependency-cruiser-folders.cjs`,
    severity: "error",
    scope: "folder",
    from: { path: anchored(folder) },
    to: { circular: true, pathNot: others.map(anchored) },
  }));
  rules.push({
    name: "no-undeclared-folder-cycle",
    comment: "this folder is in an import cycle with another folder that is not declared in .dependency-cruiser-folders.cjs",
    severity: "error",
    scope: "folder",
    from: { path: "^src/", pathNot: [...partners.keys()].map(anchored) },
    to: { circular: true },
  });
  return rules;
}

module.exports = {
  forbidden: folderCycleRules(),
  options: {
    ...layers.options,
    exclude: { path: [layers.options.exclude.path, ...testsAndSupport] },
    cache: { folder: "node_modules/.cache/dependency-cruiser/folders", strategy: "content" },
  },
};
