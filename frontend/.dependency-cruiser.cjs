/**
 * The front end's import boundaries (`npm run imports`, part of `npm test`).
 *
 * The layers, bottom to top; a module imports only from its own layer and
 * the layers below it:
 *   foundation  lib, native, i18n, config, router, startup, worklets
 *   services    services/
 *   components  components/ (the kit, components/ui, imports nothing else of components/)
 *   features    features/
 *   top         app/ and pages/ (main.tsx starts it): app/ builds the router from the
 *               page files and holds the shell (app/shell); a page file may use the shell
 *               (pages/_app.tsx names its layout) but nothing else of app/
 * Test support (src/test/, every testing/ folder) is for tests only; a test may use it
 * from any layer. Assets may be imported from anywhere.
 *
 * No module is part of an import cycle. Between the folders of production code,
 * only the cycles declared in .dependency-cruiser-folders.cjs (each with its
 * reason) may exist; that second pass checks them.
 */
const foundation = ["lib", "native", "i18n", "config", "router", "startup", "worklets"];

const inSrc = (folders) => `^src/(${folders.join("|")})/`;
const testFile = "\\.test\\.tsx?$";
const testSupport = "(^src/test/|/testing/)";
const assets = "^src/assets/";

/** Where each layer may import from, besides itself, assets and (in tests) test support. */
const layers = [
  { name: "foundation", path: inSrc(foundation), may: [inSrc(foundation)] },
  { name: "services", path: "^src/services/", may: [inSrc(foundation), "^src/services/"] },
  { name: "components", path: "^src/components/", may: [inSrc(foundation), "^src/services/", "^src/components/"] },
  { name: "features", path: "^src/features/", may: [inSrc(foundation), "^src/services/", "^src/components/", "^src/features/"] },
];

const options = {
  tsConfig: { fileName: "tsconfig.json" },
  // Type-only imports are dependencies between layers too.
  tsPreCompilationDeps: true,
  doNotFollow: { path: "node_modules" },
  enhancedResolveOptions: { extensions: [".ts", ".tsx", ".js", ".mjs"] },
  exclude: { path: "^src/.*\\.d\\.ts$" },
};

module.exports = {
  forbidden: [
    ...layers.map((layer) => ({
      name: `${layer.name}-imports-upward`,
      comment: `${layer.name} imports only from its own layer and the layers below it (see .dependency-cruiser.cjs)`,
      severity: "error",
      from: { path: layer.path },
      to: { path: "^src/", pathNot: [...layer.may, assets, testSupport] },
    })),
    {
      name: "kit-imports-components",
      comment: "the interface kit (components/ui) is self-contained: it imports nothing else of components/",
      severity: "error",
      from: { path: "^src/components/ui/" },
      to: { path: "^src/components/", pathNot: "^src/components/ui/" },
    },
    {
      name: "page-imports-app",
      comment: "a page file may use the shell (app/shell) but nothing else of app/",
      severity: "error",
      from: { path: "^src/pages/" },
      to: { path: "^src/app/", pathNot: "^src/app/shell/" },
    },
    {
      name: "production-imports-test-support",
      comment: "test support (src/test/, testing/ folders) is for tests only",
      severity: "error",
      from: { path: "^src/", pathNot: [testFile, testSupport] },
      to: { path: testSupport },
    },
    {
      name: "no-circular",
      comment: "this module is part of an import cycle",
      severity: "error",
      from: {},
      to: { circular: true },
    },
  ],
  options: { ...options, cache: { folder: "node_modules/.cache/dependency-cruiser/modules", strategy: "content" } },
};
